// The application's palette and its UI font. Every screen paints with these.
#pragma once

#include <QColor>
#include <QFont>

namespace fv::Theme {

// The nine named colours, sRGB, made once and shared.
const QColor& background();
const QColor& panel();
const QColor& stroke(); // white at 7 % opacity
const QColor& text();
const QColor& secondary();
const QColor& accent();
const QColor& ok();
const QColor& warn();
const QColor& bad();

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(const QColor& color, double opacity);
// A grey with equal red, green and blue of `level` (0..1), at `opacity`.
QColor grey(double level, double opacity = 1.0);

// The UI font family: present on a stock Debian desktop; Chinese and Japanese fall back to Noto CJK.
inline constexpr const char* kFontFamily = "DejaVu Sans";

// The UI font, `points` tall in device-independent pixels (the unit every size of the kit is given in).
// The family's digits all have one width, so numbers that change in place do not jitter.
QFont font(double points, QFont::Weight weight = QFont::Normal);

} // namespace fv::Theme
