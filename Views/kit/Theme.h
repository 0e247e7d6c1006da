// The application's palette and its UI font. Every screen paints with these.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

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

// The UI face: a humanist sans with real semibold, heavy and black weights and figures of one width, so
// numbers that change in place do not jitter; it is narrow enough for the preset names to fit their tiles.
inline constexpr const char* kFontFamily = "Lato";
// The face that draws ♭ and ♯: the UI face has none, and this one's stand at the text's height and weight.
inline constexpr const char* kAccidentalFamily = "FreeSans";
// Chinese and Japanese text: one face per writing, since the two draw many of the same characters in
// different forms.
inline constexpr const char* kChineseFamily = "Noto Sans CJK SC";
inline constexpr const char* kJapaneseFamily = "Noto Sans CJK JP";

// The faces of the UI font, first choice first. In Chinese and Japanese the face of the interface's
// language leads, so that its characters take their own forms, lines are measured on its taller
// metrics, and Latin words inside a sentence share the weight of the characters around them.
QStringList fontFamilies();

// The weights the screens ask for by name.
inline constexpr QFont::Weight kSemibold = QFont::DemiBold;
inline constexpr QFont::Weight kHeavy = QFont::ExtraBold;
inline constexpr QFont::Weight kBlack = QFont::Black;

// The UI font, `points` tall in device-independent pixels (the unit every size of the kit is given in).
QFont font(double points, QFont::Weight weight = QFont::Normal);

} // namespace fv::Theme
