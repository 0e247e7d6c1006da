/*
 * Decides the faces, texts and choices of the scroll controls from plain values, and carries out a
 * few of their commands. The overloads taking the model or the page read the live state and pass
 * it to the plain ones, which hold the rules. The commands write to the model or page and return
 * nothing, so the row learns the outcome by reading the state again.
 */
#include "sheetpage/ScrollControls.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "sheetpage/SheetPageState.h"
#include "window/WindowCommands.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace fv {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("LyricsView", text);
}

// The text with the window's key for the auto-scroll toggle in place of %1.
QString withToggleKey(const char* text) {
    // Looks the key up in the menu table so the help names the key the menu uses. A row with an
    // empty shortcut is passed over.
    for (const MenuSpec& menu : menus())
        for (const MenuRow& row : menu.rows)
            if (row.command == Command::toggleAutoScroll && *row.shortcut)
                return tr(text).arg(QString::fromLatin1(row.shortcut));
    // With no key the placeholder is cut from the translated text. A translation must keep " (%1)"
    // exactly, leading space included, or it stays visible.
    QString bare = tr(text);
    return bare.remove(QStringLiteral(" (%1)"));
}

} // namespace

namespace ScrollControls {

// With a track loaded the auto-scroll state is ignored: a paused track shows "Play" even if the
// sheet is still marked as scrolling.
bool lit(bool trackLoaded, bool trackPlaying, bool lyricsScrolling) {
    return trackLoaded ? trackPlaying : lyricsScrolling;
}

PlayFace playFace(bool trackLoaded, bool lit) {
    PlayFace face;
    face.lit = lit;
    face.symbol = lit ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    if (!trackLoaded) {
        face.text = lit ? tr("Stop") : tr("Auto-Scroll");
        face.help = lit ? withToggleKey("Stop scrolling (%1)")
                        : withToggleKey("Roll the lyrics up the screen as you play (%1)");
    } else {
        face.text = lit ? tr("Pause") : tr("Play");
        face.help = lit ? withToggleKey("Pause the backing track and the sheet (%1)")
                        : withToggleKey("Play the backing track, and roll the sheet in time with it (%1)");
    }
    return face;
}

PlayFace playFace(const AppModel& model) {
    const bool loaded = model.transport.trackLoaded();
    return playFace(loaded, lit(loaded, model.transport.trackPlaying(), model.chordBook.lyricsScrolling()));
}

ScrollSetting setting(bool rhythmScroll, bool followsAudio, bool trackLoaded) {
    // Rhythm scroll keeps its tempo controls beside a loaded track until sync points take over.
    // Then `followsAudio` holds, which needs a loaded track, and the slot is empty.
    if (rhythmScroll && !followsAudio) return ScrollSetting::rhythm;
    if (!trackLoaded) return ScrollSetting::speed;
    return ScrollSetting::none;
}

ScrollSetting setting(const SheetPageState& page) {
    return setting(page.book.rhythmScroll(), page.followsAudio(), page.model.transport.trackLoaded());
}

QString rhythmHelp(bool on) {
    return on ? tr("Rhythm scroll is on: the sheet keeps pace with the tempo set here and the chords on each "
                   "line. It follows your tempo, not the audio, so click a line to re-sync when it drifts. "
                   "Click to go back to a steady speed.")
              : tr("Rhythm scroll: set a tempo and the sheet keeps pace with it, a bar for each chord, "
                   "lighting the line and the chord as it goes. An aid to keep your place, not an exact "
                   "sync.");
}

QString rhythmAccessible() {
    return tr("Rhythm scroll");
}

QString tempoText(double bpm) {
    // Clamped before the cast, because a double beyond the integer's range has no defined
    // conversion. The fraction is cut, not rounded: 119.8 reads "119 bpm", and NaN reads 0.
    const double whole = std::isfinite(bpm) ? std::trunc(std::clamp(bpm, -1e15, 1e15)) : 0;
    return tr("%1 bpm").arg(static_cast<long long>(whole));
}

QString slowerHelp() {
    return tr("Slower");
}

QString fasterHelp() {
    return tr("Faster");
}

QString tapHelp() {
    return tr("Tap along with the song a few times to set the tempo");
}

QString metreLabel(int beatsPerBar) {
    return tr("%1/%2").arg(beatsPerBar).arg(beatsPerBar == 6 ? 8 : 4);
}

QString metreHelp() {
    return tr("Beats in a bar, and how long each chord on the sheet lasts");
}

QString beatsHeader() {
    return tr("Beats in a bar");
}

QString lengthHeader() {
    return tr("Each chord lasts");
}

std::vector<MetreItem> beatsItems(int beatsPerBar) {
    std::vector<MetreItem> items;
    // A stored count outside these four, such as 5, leaves every item unchecked.
    for (int beats : {2, 3, 4, 6})
        items.push_back({QString::number(beats), double(beats), beats == beatsPerBar});
    return items;
}

std::vector<MetreItem> lengthItems(double barsPerChord) {
    // Comparing for equality works because 0.5, 1 and 2 are exact in binary. A stored 0.75 would
    // check none.
    return {{tr("Half a bar"), 0.5, barsPerChord == 0.5},
            {tr("A bar"), 1, barsPerChord == 1},
            {tr("Two bars"), 2, barsPerChord == 2}};
}

QString speedHelp(double linesPerMinute) {
    // The bounds keep `llround` within its result type; a speed that is not finite reads as 0.
    const double speed = std::isfinite(linesPerMinute) ? std::clamp(linesPerMinute, -1e15, 1e15) : 0;
    return counted("LyricsView", "Scroll speed: about %n lines a minute", std::llround(speed));
}

QString speedAccessible() {
    return tr("Scroll speed");
}

void chooseBeats(AppModel& model, int beatsPerBar) {
    model.setBeatsPerBar(beatsPerBar);
}

void stepTempo(AppModel& model, int step) {
    // `step` is added in whole beats a minute, so -1 at 120 asks the model for 119.
    model.setTempo(model.chordBook.progression().bpm + step);
}

QString clearTitle() {
    return tr("Clear the alignment?");
}

QString clearMessage() {
    return tr("The sheet forgets which lines are lined up with this track, and goes back to following the "
              "tempo or the track's length.");
}

QString clearButton() {
    return tr("Clear");
}

QString cancelButton() {
    return tr("Cancel");
}

void clearAlignment(SheetPageState& page) {
    AppModel& model = page.model;
    page.tapping = false;
    // The run is stopped before the sync is emptied, so clearing does not start with suggestions
    // still being worked out.
    model.cancelSyncAnalysis();
    if (model.syncNotice()) model.syncNotice = std::nullopt;
    // The sync is replaced as a whole: anchors, suggestions, match score and track path go
    // together, and no score outlives the lines it described.
    page.book.sync = SheetSync{};
    model.scheduleSave();
}

} // namespace ScrollControls
} // namespace fv
