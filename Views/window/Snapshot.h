// A still picture of the window's content in a state chosen by flags: made with a model that neither
// plays nor saves, drawn off screen at two pixels per point on the dark palette.
#pragma once

#include "track/AudioReader.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace fv {

class AppModel;
struct LyricSheet;
struct SheetSync;

namespace Snapshot {

inline constexpr double kScale = 2.0;

// A panel drawn instead of the window's content, at the panel's own size. `make` gives the panel with the
// model flags already applied, or null so the next case is tried: when its flags are absent, or, with the
// reason in `failure`, when the panel they ask for can't be drawn (the file it needs does not read).
struct ContentCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(AppModel& model, const QStringList& arguments, QString& failure)>
        make;
};

// The reason a case gives for a file that does not decode: "can't read PATH: what went wrong".
QString unreadable(const QString& path, const DecodeError& error);

// The cases tried before the window's content, in order: the track tools ("--track-tools"), the chord
// review ("--chord-review FILE"), the trim editor ("--trim FILE") and the chord picker ("--chord-picker").
// A case whose screen is not built yet has no `make` and is passed over.
const std::vector<ContentCase>& contentCases();

// The content's size in points once the flags are applied: 1280 × 956, or 1280 × 1132 when the tone page
// shows with the chord panel under it.
QSize frame(const AppModel& model);

// The content size "--window-size" asks for, raised to the window's minimum; none without the flag.
std::optional<QSize> requestedSize(const QStringList& arguments);

// Applies the model flags, then draws the first content case that gives a panel, or else the window's
// content after its page flags, at the size "--window-size" asks for or else at `frame`. Value flags
// that stand last or whose value does not read are ignored. When a case's flags asked for a panel that
// can't be drawn and no later case draws one, nothing is drawn: the picture is null and `failure` (when
// given) says which panel and why.
QImage render(AppModel& model, const QStringList& arguments, QString* failure = nullptr);
QImage render(AppModel& model, const QStringList& arguments, const std::vector<ContentCase>& cases,
              QString* failure = nullptr);

// The sync of "--synced" and "--suggested": a track "demo" with the listed lines tied (tapped) and
// suggested (by its chords, at 0.8). Items read as line:seconds; items that do not, and lines of `sheet`
// that are missing or have no sync text, are dropped.
SheetSync demoSync(const LyricSheet& sheet, const std::optional<QString>& synced,
                   const std::optional<QString>& suggested);

// Writes the picture as PNG. When no PNG can be made it says "snapshot failed" on standard error; a file
// that cannot be written is not reported. Returns whether the file was written.
bool write(const QImage& image, const QString& path);

} // namespace Snapshot
} // namespace fv
