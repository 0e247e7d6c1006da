/*
 * Turns handle positions, the file's length and a verdict into values the trim editor can show or
 * save, without keeping anything between calls. The handles come first: they are opened, then
 * compared with the file and with the stored trim, and those answers choose the note, the rows,
 * the footer and the trim to save. The window functions take a view and return a new one, with its
 * left edge passed through `within` whenever it is moved. Times are seconds of the file
 * throughout.
 */
#include "track/TrimRules.h"

#include "core/Localization.h"

#include <algorithm>
#include <cmath>

namespace fv::trim {
namespace {

// Within this of a file's end, a handle sits on it.
constexpr double kSlack = 0.01;
// Buttons count a zoom above this as zoomed in.
constexpr double kZoomedIn = 1.01;
// A handle button opens on a window this long.
constexpr double kHandleWindow = 10;
// The shortest stretch between the handles when the editor opens.
constexpr double kShortestKept = 0.5;
// A preview of one end plays this long.
constexpr double kEndPreview = 4;

double held(double v, double lo, double hi) {
    // The lower bound wins if the bounds cross.
    return std::max(lo, std::min(v, hi));
}

// The origin that shows `s` seconds starting at `origin`, kept inside the file.
double within(double origin, double s, double duration) {
    // With a window as long as the file, `duration - s` is zero or a rounding error below it; the
    // outer `max` then gives 0.
    return std::max(0.0, std::min(origin, duration - s));
}

} // namespace

QString clock(double seconds, bool tenths) {
    if (!std::isfinite(seconds)) seconds = 0;
    if (tenths) {
        // The small addition absorbs rounding just under a tenth. 83.4 s becomes 834 tenths: 834 /
        // 600 is 1 minute, 83 % 60 is 23 seconds, and 4 tenths remain, so "1:23.4". Negative times
        // show as zero.
        long long n = static_cast<long long>(std::floor(seconds * 10 + 0.0001));
        if (n < 1) n = 0;
        return QStringLiteral("%1:%2.%3")
            .arg(n / 600)
            .arg((n / 10) % 60, 2, 10, QLatin1Char('0'))
            .arg(n % 10);
    }
    long long n = static_cast<long long>(std::floor(seconds + 0.0001));
    if (n < 1) n = 0;
    return QStringLiteral("%1:%2").arg(n / 60).arg(n % 60, 2, 10, QLatin1Char('0'));
}

bool isTrimmed(double start, double end, double duration) {
    return start > kSlack || end < duration - kSlack;
}

bool changed(double start, double end, double duration, const std::optional<TrimRegion>& stored) {
    // The stored end is cut to the file just as `openingHandles` cuts it. Without that, a trim
    // stored to 100.3 s on a 100 s file would count as changed as soon as it opened.
    const TrimRegion s = stored.value_or(TrimRegion{0, duration});
    return std::fabs(s.lower - start) > kSlack || std::fabs(std::min(s.upper, duration) - end) > kSlack;
}

TrimRegion openingHandles(double duration, const std::optional<TrimRegion>& stored) {
    // The half second is measured from the file's end: on a 100 s file, a stored start of 99.8 s
    // opens at 99.5 s.
    const double start = std::min(duration - kShortestKept, stored ? stored->lower : 0.0);
    const double end = std::min(duration, stored ? stored->upper : duration);
    return {start, end};
}

double maxZoom(double duration) {
    return std::max(1.0, duration / 2);
}

double span(const View& v, double duration) {
    return duration / v.zoom;
}

bool zoomedIn(double zoom) {
    return zoom > kZoomedIn;
}

bool canZoomIn(double zoom, double duration) {
    // The 0.01 keeps a zoom that is only a rounding error short of the limit from leaving the
    // button enabled.
    return std::max(duration / 2, 1.0) - 0.01 > zoom;
}

QString zoomText(double zoom) {
    // From 9.95 on, one decimal would round to "10.0×", so the decimals go there.
    return zoom < 9.95 ? QString::asprintf("%.1f×", zoom) : QString::asprintf("%.0f×", zoom);
}

bool handleTenths(const View& v, double duration) {
    // What counts is the window, not the file: a 180 s file gets tenths once the zoom is above 3.
    return span(v, duration) < 60;
}

View pan(const View& v, double seconds, double duration) {
    return {v.zoom, within(v.origin + seconds, span(v, duration), duration)};
}

// `f` is the share of the window at which `keep` lies, and the new origin puts it at the same
// share. On 100 s at zoom 2 from 20 s, a `keep` of 30 s lies at 0.2; at zoom 4 the window is 25 s,
// so the origin becomes 30 - 5 = 25 s. At the file's edges, staying inside the file wins over
// keeping the place.
View setZoom(const View& v, double zoom, double keep, double duration) {
    const double s = span(v, duration);
    const double f = s > 0 ? (keep - v.origin) / s : 0.5;
    View out{held(zoom, 1, maxZoom(duration)), 0};
    // Taken from the zoom after it was held; the requested one could give a wrong origin.
    const double ns = span(out, duration);
    out.origin = within(keep - ns * f, ns, duration);
    return out;
}

View step(const View& v, double factor, double focusTime, double duration) {
    const double s = span(v, duration);
    const bool inView = v.origin <= focusTime && focusTime <= v.origin + s;
    View moved = v;
    double anchor = v.origin + s / 2;
    if (inView) {
        anchor = focusTime;
        // Moved before `setZoom`, which measures the handle's place from this origin. On 100 s at
        // zoom 2 from 20 s with the handle at 30 s, the origin goes to 12.5 s, so doubling the
        // zoom shows 21.25 to 46.25 s.
        if (factor > 1) moved.origin = within(v.origin + (focusTime - (v.origin + s / 2)) / 2, s, duration);
    }
    return setZoom(moved, factor * v.zoom, anchor, duration);
}

View onHandle(const View& v, double handleTime, double duration) {
    // A file shorter than 10 s gives a zoom below 1, which is held to 1 and shows it whole.
    const double z = zoomedIn(v.zoom) ? v.zoom : held(duration / kHandleWindow, 1, maxZoom(duration));
    const double s = duration / z;
    return {z, within(handleTime - s / 2, s, duration)};
}

View centredOn(const View& v, double time, double duration) {
    const double s = span(v, duration);
    return {v.zoom, within(time - s / 2, s, duration)};
}

View follow(const View& v, double position, double duration) {
    if (v.zoom <= 1.0) return v;
    const double s = span(v, duration);
    // The window stays still until the playhead leaves it, then jumps. With 10 to 20 s shown, a
    // playhead at 20.1 s moves the origin to 19.1 s.
    if (position >= v.origin && position <= v.origin + s) return v;
    return {v.zoom, within(position - 0.1 * s, s, duration)};
}

// A kept part shorter than four seconds is played whole by either end's preview, since each range
// is cut at the other handle.
TrimRegion previewRange(Preview preview, double start, double end) {
    switch (preview) {
    case Preview::start:
        return {start, std::min(start + kEndPreview, end)};
    case Preview::end:
        return {std::max(start, end - kEndPreview), end};
    case Preview::result:
        break;
    }
    return {start, end};
}

bool savesAsNew(const std::optional<bool>& choice, const TrimJudgement& judgement) {
    // A pick of false is still a pick and overrules the verdict; only an empty choice falls
    // through to it.
    return choice.value_or(judgement.isDifferent);
}

TrimNote note(bool changed, bool trimmed, const TrimJudgement& judgement, bool asNew,
              const QString& display) {
    if (!changed) {
        const QString text = trimmed
                                 ? LK(QStringLiteral("This is the trim “%1” has now.")).arg(display)
                                 : LK(QStringLiteral("The whole file is played. Drag a handle to trim it."));
        return {QStringLiteral("checkmark.circle"), NoteTint::secondary, text};
    }
    if (judgement.isDifferent) {
        const long long percent = std::llround(judgement.kept * 100);
        const QString text =
            asNew ? LK(QStringLiteral(
                        "This keeps %1% of what sounds in the track, so it is a different piece of "
                        "it. It will be saved as a new track, and “%2” stays as it is."))
                  : LK(QStringLiteral(
                        "This keeps %1% of what sounds in the track, so it is a different piece of "
                        "it. “%2” itself will be trimmed: give it a name that still fits."));
        // The name goes in last, because a later `arg` would also fill any place marker inside it.
        return {QStringLiteral("scissors"), NoteTint::accent, text.arg(percent).arg(display)};
    }
    const QString text =
        asNew ? LK(QStringLiteral(
                    "A small trim, saved as a new track because you asked for one. “%1” stays as it "
                    "is."))
              : LK(QStringLiteral(
                    "A small trim. “%1” stays the same track, under the same name, for every song "
                    "that uses it."));
    return {QStringLiteral("checkmark.circle.fill"), NoteTint::ok, text.arg(display)};
}

OutcomeRows outcomeRows(bool changed, bool asNew, const TrimJudgement& judgement, bool recordHasSong,
                        bool songOpen) {
    if (!changed) return {};
    const bool named = asNew || judgement.isDifferent;
    // Filled by position, and all four fields are bools, so a swapped order would still compile.
    return {true, named, named && recordHasSong, asNew && songOpen};
}

TrimFooter footer(bool hasShape, bool changed, bool trimmed, bool asNew, bool isClip) {
    TrimFooter f;
    if (!hasShape) return f;
    f.deleteShown = changed && trimmed && !asNew && isClip;
    f.saveShown = true;
    // Handles back at the file's ends can be saved over a stored trim, but not as a new track,
    // which would only repeat the whole file.
    f.saveEnabled = changed && !(asNew && !trimmed);
    f.saveTitle = asNew ? LK(QStringLiteral("Save as a New Track")) : LK(QStringLiteral("Save Trim"));
    return f;
}

TrimSave saveOf(double start, double end, const TrimJudgement& judgement, bool asNew, const QString& name,
                bool keepSong, bool permanent) {
    TrimSave save;
    save.region = TrimRegion{start, end};
    save.asNewTrack = asNew;
    // The same condition that shows the name row in `outcomeRows`; keep the two in step. Otherwise
    // a hidden name or an unticked box could reach the save.
    const bool asked = judgement.isDifferent || asNew;
    if (asked) save.name = name;
    save.keepSong = asked ? keepSong : true;
    save.permanent = permanent;
    return save;
}

QString keepSongLabel(const QString& song, const std::optional<QString>& artist) {
    // Both values go in with one call, so a "%2" inside a song title stays as typed.
    if (artist) return LK(QStringLiteral("Still from “%1” by %2")).arg(song, *artist);
    return LK(QStringLiteral("Still from “%1”")).arg(song);
}

QString songLine(const QString& song, const QString& display) {
    return LK(QStringLiteral("“%1” will go on with the new track. Other songs that use “%2” keep it."))
        .arg(song, display);
}

QString deleteMessage(const QString& display, double kept, double cut) {
    // Each time drops its fraction, so the two can add up to a second less than the file: 10.6 s
    // and 5.6 s show as 0:10 and 0:05.
    return LK(QStringLiteral(
                  "“%1” will keep only the %2 between the handles. The other %3 is deleted from the "
                  "file and can't be brought back."))
        .arg(display, clock(kept, false), clock(cut, false));
}

} // namespace fv::trim
