// The trim editor's decisions as plain functions: its clock, the handles it opens with, whether they cut
// or moved, the waveform's window (zoom and left edge), the previews' ranges, the verdict's note, the
// footer's buttons and the trim it saves. Any thread, no model state.
#pragma once

#include "track/TrackTrim.h"

#include <QString>

#include <optional>

namespace fv {

// One of the two trim handles.
enum class TrimEnd { start, end };

namespace trim {

// "1:23", or "1:23.4" with tenths; a hair under a boundary shows the boundary, minutes never wrap.
QString clock(double seconds, bool tenths);
// The handles cut something away.
bool isTrimmed(double start, double end, double duration);
// The handles differ from the stored trim (the whole file when none is stored).
bool changed(double start, double end, double duration, const std::optional<TrimRegion>& stored);
// Where the handles open: the stored trim, its start at least half a second before the end.
TrimRegion openingHandles(double duration, const std::optional<TrimRegion>& stored);

// What the waveform shows: `duration / zoom` seconds from `origin`.
struct View {
    double zoom = 1;
    double origin = 0;
    bool operator==(const View&) const = default;
};
// The narrowest window is 2 s; never below 1.
double maxZoom(double duration);
double span(const View& v, double duration);
// Zoomed in, as the buttons count it.
bool zoomedIn(double zoom);
bool canZoomIn(double zoom, double duration);
// "2.5×", "9.9×", then "10×".
QString zoomText(double zoom);
// Handle times with tenths while the window is shorter than a minute.
bool handleTenths(const View& v, double duration);

// The window moved by `seconds`, held to the file.
View pan(const View& v, double seconds, double duration);
// Zoomed to `zoom` (held to 1…maxZoom) with `keep` staying where it was on screen.
View setZoom(const View& v, double zoom, double keep, double duration);
// A magnifier's step (0.5 out, 2 in) anchored on the focused handle when it is in the window, else on
// the centre; zooming in on the handle first moves half-way to centring it.
View step(const View& v, double factor, double focusTime, double duration);
// A handle button: a 10 s window (or the zoom already set) centred on the handle.
View onHandle(const View& v, double handleTime, double duration);
// The overview strip: the window centred on `time`.
View centredOn(const View& v, double time, double duration);
// The ticker: while zoomed, a playhead outside the window puts it a tenth of the span in.
View follow(const View& v, double position, double duration);

// What a preview plays: the kept part, its first or its last four seconds.
enum class Preview { result, start, end };
TrimRegion previewRange(Preview preview, double start, double end);

// The save-as choice: the player's pick, else the verdict.
bool savesAsNew(const std::optional<bool>& choice, const TrimJudgement& judgement);

enum class NoteTint { secondary, accent, ok };
struct TrimNote {
    QString symbol;
    NoteTint tint = NoteTint::secondary;
    QString text; // localised, filled in
    bool operator==(const TrimNote&) const = default;
};
// The sentence that tells what the trim will do.
TrimNote note(bool changed, bool trimmed, const TrimJudgement& judgement, bool asNew, const QString& display);

// What the editing area shows under the note.
struct OutcomeRows {
    bool saveAs = false;   // "Save as" with its segments
    bool name = false;     // the name row
    bool keepSong = false; // the keep-song tick
    bool songLine = false; // the open song goes on with the new track
    bool operator==(const OutcomeRows&) const = default;
};
OutcomeRows outcomeRows(bool changed, bool asNew, const TrimJudgement& judgement, bool recordHasSong,
                        bool songOpen);

struct TrimFooter {
    bool deleteShown = false; // "Delete the Cut Audio…"
    bool saveShown = false;
    bool saveEnabled = false;
    QString saveTitle; // localised
    bool operator==(const TrimFooter&) const = default;
};
// `reading`: a shape is held (no shape: "Cancel" only).
TrimFooter footer(bool hasShape, bool changed, bool trimmed, bool asNew, bool isClip);

// What the editor hands to the model; the name and the tick count only for a different piece or a new
// track.
TrimSave saveOf(double start, double end, const TrimJudgement& judgement, bool asNew, const QString& name,
                bool keepSong, bool permanent);

// "Still from “Song” by Artist", or without the artist.
QString keepSongLabel(const QString& song, const std::optional<QString>& artist);
// "“Song” will go on with the new track. …"
QString songLine(const QString& song, const QString& display);
// The deletion alert's message.
QString deleteMessage(const QString& display, double kept, double cut);

} // namespace trim
} // namespace fv
