/*
 * Takes a snapshot of the model and page and turns it into the chip's face, its menu and the texts
 * of the margin marks. `FollowInputs::of` does all the reading of live state; `face` and `menu`
 * then depend on that snapshot and the installed translation alone. A choice on a mark goes the
 * other way, through `perform` to one of the model's sync commands. Nothing is cached, so a new
 * snapshot has to be taken once the model or page has changed.
 */
#include "sheetpage/FollowChip.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "sheetpage/SheetPageState.h"

#include <QCoreApplication>

#include <cmath>

namespace fv {

namespace {

// The lookup context is fixed; with another one Qt finds no translation and hands back the source
// text.
QString tr(const char* text) {
    return QCoreApplication::translate("LyricsView", text);
}

} // namespace

FollowInputs FollowInputs::of(const SheetPageState& page) {
    const AppModel& model = page.model;
    const SheetSync& sync = page.book.sync();
    FollowInputs in;
    in.trackLoaded = model.transport.trackLoaded();
    in.rhythmScroll = page.book.rhythmScroll();
    in.scrolls = page.scrolls;
    in.syncPoints = int(model.syncPoints().size());
    // Anchors, suggestions and the match score count only when the stored sync names the loaded
    // path. Otherwise they stay 0 or false, so the menu cannot offer to accept or clear what
    // belongs to another track.
    in.currentSync = model.trackPath() && model.trackPath()->toStdString() == sync.track;
    in.anchors = in.currentSync ? int(sync.anchors.size()) : 0;
    in.suggestions = in.currentSync ? int(sync.suggestions.size()) : 0;
    in.matched = in.currentSync && sync.match.has_value();
    in.analysing = model.syncAnalysis().has_value();
    in.tapping = page.tapping();
    return in;
}

namespace FollowChip {

FollowChipFace face(const FollowInputs& in) {
    FollowChipFace f;
    // Sync points win over the tempo, and the tempo over the length estimate. A loaded track with
    // 12 points and rhythm scroll on reads "Following audio"; with 0 points it reads "Following
    // tempo". With neither a track nor rhythm scroll no branch runs and the form stays `none`.
    const bool following = in.trackLoaded && in.syncPoints > 0;
    if (following) {
        f = {FollowForm::menu,
             tr("Following audio"),
             QStringLiteral("waveform"),
             tr("Following audio: the sheet goes where the track is, through the lines lined up with it. "
                "Click to tap along, listen again or clear it."),
             true,
             true};
    } else if (in.trackLoaded && in.rhythmScroll) {
        f = {FollowForm::menu,
             tr("Following tempo"),
             QStringLiteral("metronome"),
             tr("Following tempo: the sheet keeps the tempo set here, at the track's speed. Click to line "
                "it up with the track itself."),
             false,
             true};
    } else if (in.trackLoaded) {
        f = {FollowForm::menu,
             tr("Estimated"),
             QStringLiteral("ruler"),
             tr("Estimated: the sheet is spread over the track's length, which is only roughly right. "
                "Click to line it up with the track."),
             false,
             true};
    } else if (in.rhythmScroll) {
        f = {FollowForm::label,
             tr("Following tempo"),
             QStringLiteral("metronome"),
             tr("The sheet keeps the tempo set here. With a backing track loaded it can follow the track "
                "itself."),
             false,
             false};
    }
    // A still render draws the menu's face without its menu or help.
    if (!in.scrolls && f.form == FollowForm::menu) {
        // `chevron` stays true here, so the form alone tells whether a menu opens.
        f.form = FollowForm::label;
        f.help.clear();
    }
    return f;
}

FollowMenu menu(const FollowInputs& in) {
    FollowMenu m;
    const bool following = in.trackLoaded && in.syncPoints > 0;
    if (following)
        m.header = counted("LyricsView", "%n lines lined up with the track", in.syncPoints);
    else if (in.rhythmScroll)
        m.header = tr("Following the tempo: no lines are lined up with the track");
    else
        m.header = tr("No lines are lined up with the track");
    m.tapAlong = tr("Tap Along");
    m.tapping = in.tapping;
    m.suggest = in.currentSync && in.matched ? tr("Listen to the Track Again")
                                             : tr("Suggest from the Track's Chords");
    m.suggestEnabled = !in.analysing;
    // Without suggestions `accept` stays unset and `discard` empty; test `accept` before showing
    // either.
    if (in.currentSync && in.suggestions > 0) {
        m.accept = counted("LyricsView", "Accept the %n Suggestions", in.suggestions);
        m.discard = tr("Discard the Suggestions");
    }
    m.clear = tr("Clear the Alignment…");
    // Suggestions alone are enough to clear, since clearing empties them along with the anchors.
    m.clearEnabled = in.currentSync && (in.anchors > 0 || in.suggestions > 0);
    return m;
}

// With time 75.9 and offset 10.5, t is 65.4, cut to 65, and the mark reads "1:05". An offset that
// is not finite counts as 0.
QString markText(double time, double offset) {
    const double t = time - (std::isfinite(offset) ? offset : 0);
    // Must come before the cast: converting NaN or a value too large for the integer is undefined.
    // 5,999,999 seconds still reads "99999:59".
    if (!std::isfinite(t) || t >= 100000.0 * 60) return QStringLiteral("\u2013:\u2013\u2013");
    // A line tied to a moment before the decoded start gives a negative t and reads "0:00".
    const long long whole = t < 1 ? 0 : static_cast<long long>(std::trunc(t));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString markHelp(bool accepted) {
    return accepted
               ? tr("This line is lined up with the track here. Click to set it to now, or to stop lining "
                    "it up.")
               : tr("Suggested by listening to the track. Click to accept it, set it to now, or turn it "
                    "down.");
}

std::vector<MarkItem> markMenu(bool accepted) {
    if (accepted)
        return {{tr("This Line Starts Now"), MarkAction::startsNow, false},
                {tr("Don't Line This Line Up"), MarkAction::drop, true}};
    return {{tr("Accept This Suggestion"), MarkAction::accept, false},
            {tr("This Line Starts Now"), MarkAction::startsNow, false},
            {tr("Turn This Suggestion Down"), MarkAction::drop, true}};
}

// `drop` serves both an accepted line and a suggestion, through the same command.
void perform(AppModel& model, MarkAction action, int line) {
    switch (action) {
    case MarkAction::accept:
        model.acceptSync(line);
        break;
    case MarkAction::startsNow:
        model.syncLine(line);
        break;
    case MarkAction::drop:
        model.unsyncLine(line);
        break;
    }
}

} // namespace FollowChip
} // namespace fv
