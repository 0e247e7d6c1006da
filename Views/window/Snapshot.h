// A still picture of the window's content in a state chosen by flags: made with a model that neither
// plays nor saves, drawn off screen at two pixels per point on the dark palette.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace fv {

class AppModel;

namespace Snapshot {

inline constexpr double kScale = 2.0;

// The content's size in points once the flags are applied: 1280 × 956, or 1280 × 1132 when the tone page
// shows with the chord panel under it.
QSize frame(const AppModel& model);

// The content size "--window-size" asks for, raised to the window's minimum; none without the flag.
std::optional<QSize> requestedSize(const QStringList& arguments);

// Applies the flags to the model (the model's own, then the page's) and draws the content, at the size
// "--window-size" asks for or else at `frame`.
QImage render(AppModel& model, const QStringList& arguments);

// Writes the picture as PNG. When no PNG can be made it says "snapshot failed" on standard error; a file
// that cannot be written is not reported. Returns whether the file was written.
bool write(const QImage& image, const QString& path);

} // namespace Snapshot
} // namespace fv
