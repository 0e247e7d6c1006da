/*
 * Maps each menu command to its place, title, enabled state and effect. The menu table is fixed,
 * while titles and states are read from the model on every call, so the caller has to ask again
 * after the model changes. A trigger goes through perform, which either calls the model or sets
 * one of its observed fields that open a panel or prompt. perform does not repeat the checks of
 * commandEnabled and commandShown, so a caller must ask them first. The song-name prompt takes a
 * second step: perform sets songNaming, songNamePrompt gives the texts, and confirmSongName acts
 * on the answer.
 */
#include "window/WindowCommands.h"

#include "core/AppModel.h"
#include "core/Localization.h"

#include <QCoreApplication>

namespace fv {
namespace {

using C = Command;

// Only converts the text and does not translate it. The titles hold characters such as “…” outside
// ASCII, so they have to be read as UTF-8.
QString key(const char* english) {
    return QString::fromUtf8(english);
}

// Writes only when the value would change, so asking for a panel that is already open leaves the
// field untouched.
template <class T> void setTrue(Observed<T>& field) {
    if (!field()) field = true;
}

template <class T> void toggle(Observed<T>& field) {
    field = !field();
}

// A sheet counts as empty when it has no lines or only blank ones, so there is nothing to export
// from either.
bool sheetHasContent(const LyricSheet& sheet) {
    for (const LyricLine& line : sheet.lines)
        if (!line.isBlank()) return true;
    return false;
}

bool isRunning(const AppModel& model) {
    return model.state().kind() == EngineState::Kind::running;
}

} // namespace

// Built on the first call and kept for the program's life, so the returned reference stays valid.
// An empty pair of braces is a divider, and the trailing true on "Song" asks for the list of saved
// songs.
const std::vector<MenuSpec>& menus() {
    static const std::vector<MenuSpec> table = {
        {"Fretvane", {{C::checkForUpdates}, {}, {C::settings, "Ctrl+,"}, {}, {C::quit, "Ctrl+Q"}}},
        {"Song",
         {{C::newEmptySong, "Ctrl+N"}, {C::saveAsNewSong, "Ctrl+Shift+N"}, {C::renameSong}, {C::closeSong}},
         true},
        {"Rig",
         {{C::toggleAudio, "Ctrl+R"},
          {C::toggleTuner, "Ctrl+T"},
          {C::setupGuide},
          {C::meetingMode, "Meta+Ctrl+M"},
          {},
          {C::previousPreset, "Ctrl+Left"},
          {C::nextPreset, "Ctrl+Right"},
          {C::savePreset, "Ctrl+S"},
          {},
          {C::installPack},
          {C::exportPack},
          {C::revealPacks}}},
        {"Chords",
         {{C::toggleChords, "Ctrl+K"},
          {C::addChord, "Ctrl+Shift+K"},
          {C::toggleSongPage, "Ctrl+J"},
          {C::toggleAutoScroll, "Ctrl+Shift+J"},
          {C::togglePerformance, "Ctrl+Shift+P"},
          {C::toggleProgression, "Ctrl+Alt+P"},
          {},
          {C::sheetLibrary, "Ctrl+Shift+O"},
          {C::openSheetFile},
          {C::exportSheet, "Ctrl+Shift+E"},
          {},
          {C::previousChord, "Ctrl+["},
          {C::nextChord, "Ctrl+]"}}},
        {"Transport",
         {{C::looperRecord, "Ctrl+L"},
          {C::looperStop, "Ctrl+Shift+L"},
          {C::looperUndo, "Ctrl+Alt+L"},
          {C::looperClear},
          {},
          {C::trackLibrary, "Ctrl+O"},
          {C::browseTrack},
          {C::playPauseTrack, "Ctrl+P"},
          {C::slower, "Ctrl+-"},
          {C::faster, "Ctrl+="},
          {C::markSection, "Ctrl+B"},
          {},
          {C::trimTrack},
          {C::trackTools, "Ctrl+Alt+T"},
          {C::keyUp, "Ctrl+Alt+="},
          {C::keyDown, "Ctrl+Alt+-"},
          {C::originalKey, "Ctrl+Alt+0"},
          {C::toggleLead, "Ctrl+Shift+V"},
          {C::findChords, "Ctrl+Shift+D"},
          {},
          {C::toggleComputerAudio, "Ctrl+Shift+M"},
          {C::toggleCapture, "Ctrl+Shift+C"},
          {},
          {C::toggleRecording, "Ctrl+Shift+R"},
          {C::revealRecordings}}},
    };
    return table;
}

// Each toggle's title names what the next trigger will do, so it reads the same state that perform
// changes. A new command needs a case here, or its title falls through to the empty string at the
// end.
QString commandTitle(const AppModel& m, Command c) {
    const TransportModel& t = m.transport;
    const ChordBook& book = m.chordBook;
    switch (c) {
    case C::checkForUpdates:
        return key("Check for Updates…");
    case C::settings:
        return key("Settings…");
    case C::quit:
        return key("Quit Fretvane");
    case C::newEmptySong:
        return key("New Empty Song…");
    case C::saveAsNewSong:
        return key("Save as New Song…");
    case C::renameSong:
        return key("Rename…");
    case C::closeSong:
        return key("Close Song");
    // Any state other than running reads "Start Audio", a failed engine or a missing permission
    // included.
    case C::toggleAudio:
        return key(isRunning(m) ? "Stop Audio" : "Start Audio");
    case C::toggleTuner:
        return key(m.showTuner() ? "Hide Tuner" : "Show Tuner");
    case C::setupGuide:
        return key("Setup Guide…");
    case C::meetingMode:
        return key("Meeting Mode…");
    case C::previousPreset:
        return key("Previous Preset");
    case C::nextPreset:
        return key("Next Preset");
    case C::savePreset:
        return key("Save Preset");
    case C::installPack:
        return key("Install a Preset or IR Pack…");
    case C::exportPack:
        return key("Save My Presets as a Pack…");
    case C::revealPacks:
        return key("Show Packs in the File Manager");
    case C::toggleChords:
        return key(book.visible() ? "Hide Chords" : "Show Chords");
    case C::addChord:
        return key("Add Chord…");
    case C::toggleSongPage:
        return key(book.lyricsVisible() ? "Show the Tone" : "Show the Song");
    case C::toggleAutoScroll:
        return key(book.lyricsScrolling() ? "Stop Lyrics Auto-Scroll" : "Start Lyrics Auto-Scroll");
    case C::togglePerformance:
        return key(m.performanceMode() ? "Exit Performance Mode" : "Performance Mode");
    case C::toggleProgression:
        return key(t.progressionPlaying() ? "Stop Chord Progression" : "Play Chord Progression");
    case C::sheetLibrary:
        return key("Sheet Library…");
    case C::openSheetFile:
        return key("Open Sheet File…");
    case C::exportSheet:
        return key("Export Sheet…");
    case C::previousChord:
        return key("Previous Chord");
    case C::nextChord:
        return key("Next Chord");
    case C::looperRecord:
        return key("Looper Rec / Play / Dub");
    case C::looperStop:
        return key("Looper Stop");
    case C::looperUndo:
        return key("Looper Undo / Redo");
    case C::looperClear:
        return key("Looper Clear");
    case C::trackLibrary:
        return key("Backing Tracks…");
    case C::browseTrack:
        return key("Browse for a Backing Track…");
    case C::playPauseTrack:
        return key("Play / Pause Backing Track");
    case C::slower:
        return key("Slower");
    case C::faster:
        return key("Faster");
    // The title steps through three stages. With no end and no mark it offers the start; with a
    // mark but no end, the end; once the end is above 0, playing the whole track again. The end is
    // tested first because it decides even while a mark is still set.
    case C::markSection:
        if (t.sectionEnd() > 0) return key("Play Whole Track");
        return key(t.sectionMark() ? "Mark Section End" : "Mark Section Start");
    case C::trimTrack:
        return key("Trim the Backing Track…");
    case C::trackTools:
        return key("Track Tools…");
    case C::keyUp:
        return key("Key Up a Semitone");
    case C::keyDown:
        return key("Key Down a Semitone");
    case C::originalKey:
        return key("Original Key");
    // One stem that is not at full level is enough for "Bring Back", whichever stem it is.
    case C::toggleLead:
        return key(m.stemsReduced() ? "Bring Back Vocals and Lead" : "Take Out Vocals and Lead");
    case C::findChords:
        return key("Find the Chords in the Backing Track…");
    case C::toggleComputerAudio:
        return key(m.macAudioEnabled() ? "Turn Off Computer Audio" : "Play Along with Computer Audio");
    case C::toggleCapture:
        return key(t.capturing() ? "Stop Capturing" : "Capture Computer Audio as Backing Track");
    case C::toggleRecording:
        return key(t.recording() ? "Stop Recording" : "Start Recording");
    case C::revealRecordings:
        return key("Show Recordings in the File Manager");
    }
    return {};
}

// Commands without a case are enabled, so a new command that depends on the state must be listed
// here.
bool commandEnabled(const AppModel& m, Command c) {
    const TransportModel& t = m.transport;
    const ChordBook& book = m.chordBook;
    switch (c) {
    case C::renameSong:
    case C::closeSong:
        return m.currentSong() != nullptr;
    case C::exportPack:
        return !m.userPresets().empty();
    case C::toggleProgression:
        return !book.bars().empty();
    // Opening another sheet is held back while the sheet's text is being edited; the export below
    // waits for the same reason.
    case C::sheetLibrary:
    case C::openSheetFile:
        return !book.editingText();
    case C::exportSheet:
        return sheetHasContent(book.sheet()) && !book.editingText();
    // Trimming needs a loaded track and waits until a running capture has ended.
    case C::trimTrack:
        return t.trackLoaded() && !t.capturing();
    // Keeps the steps within 12 semitones either way. At 11 the item is still enabled and perform
    // asks for 12; at 12 it is disabled. Key Down mirrors this at -11 and -12.
    case C::keyUp:
        return t.trackLoaded() && t.trackPitch() <= 11;
    case C::keyDown:
        return t.trackLoaded() && t.trackPitch() >= -11;
    // Asks only for a shifted key, not for a loaded track, so a shift can be reset without one.
    case C::originalKey:
        return t.trackPitch() != 0;
    case C::toggleLead:
        return t.trackLoaded();
    // Disabled while a chord detection is present, so a second one is not started from the menu.
    case C::findChords:
        return t.trackLoaded() && !m.chordDetection();
    // A running capture can be stopped whatever the engine does, which is why capturing is tested
    // first. Starting one needs a running engine that reports system audio.
    case C::toggleCapture:
        return t.capturing() || (isRunning(m) && m.status().systemAudio != 0);
    default:
        return true;
    }
}

// Hiding is separate from disabling: with the advanced features on, the export item is shown but
// stays disabled until the player has a preset.
bool commandShown(const AppModel& m, Command c) {
    switch (c) {
    case C::installPack:
    case C::exportPack:
    case C::revealPacks:
        return m.advanced();
    default:
        return true;
    }
}

// Has no result and does not check whether the command is enabled. A new command without a case
// here does nothing when triggered.
void perform(AppModel& m, Command c) {
    TransportModel& t = m.transport;
    ChordBook& book = m.chordBook;
    // Choosing the prompt that is already set leaves songNaming unwritten. Confirming or
    // cancelling is handled outside this function.
    auto name = [&](SongNaming n) {
        if (m.songNaming() != n) m.songNaming = n;
    };
    switch (c) {
    case C::checkForUpdates:
        m.checkForUpdates(true);
        break;
    case C::settings:
        setTrue(m.showAudioSettings);
        break;
    case C::quit:
        break;
    case C::newEmptySong:
        name(SongNaming::empty);
        break;
    case C::saveAsNewSong:
        name(SongNaming::copy);
        break;
    case C::renameSong:
        name(SongNaming::rename);
        break;
    case C::closeSong:
        m.closeSong();
        break;
    case C::toggleAudio:
        m.toggleAudio();
        break;
    case C::toggleTuner:
        toggle(m.showTuner);
        break;
    case C::setupGuide:
        m.runSetup();
        break;
    case C::meetingMode:
        setTrue(m.showMeeting);
        break;
    case C::previousPreset:
        m.stepPreset(-1);
        break;
    case C::nextPreset:
        m.stepPreset(1);
        break;
    // A false result means the preset was not saved in place, so the window is asked for a name
    // instead.
    case C::savePreset:
        if (!m.saveCurrentPreset()) emit m.showSaveAs();
        break;
    case C::installPack:
        m.choosePack();
        break;
    case C::exportPack:
        m.exportPack();
        break;
    case C::revealPacks:
        m.revealPacks();
        break;
    case C::toggleChords:
        toggle(book.visible);
        break;
    // The picker is opened last, when the panel is visible, shows chords rather than the
    // progression, and has no chord under edit. With editIndex left set, the picker would open
    // with an old chord still marked for editing.
    case C::addChord:
        book.visible = true;
        book.showsProgression = false;
        book.editIndex = std::nullopt;
        book.pickerOpen = true;
        break;
    case C::toggleSongPage:
        toggle(book.lyricsVisible);
        break;
    // Shows the song page before toggling, so the scrolling is in view. The page also stays
    // visible when this trigger stops the scrolling.
    case C::toggleAutoScroll:
        setTrue(book.lyricsVisible);
        m.toggleSheetPlay();
        break;
    // Performance mode uses the song page, so the page is shown first. Leaving the mode does not
    // hide it again.
    case C::togglePerformance:
        setTrue(book.lyricsVisible);
        toggle(m.performanceMode);
        break;
    // Reads the same flag as the title, so the action matches the words the player clicked.
    case C::toggleProgression:
        if (t.progressionPlaying())
            m.stopProgression();
        else
            m.startProgression();
        break;
    case C::sheetLibrary:
        m.openSheetLibrary();
        break;
    case C::openSheetFile:
        m.chooseSheetFile();
        break;
    case C::exportSheet:
        m.exportSheet();
        break;
    case C::previousChord:
        book.step(-1);
        break;
    case C::nextChord:
        book.step(1);
        break;
    // The numbers go through AppModel::looperCommand to the engine unchanged, so they must match
    // the codes the engine expects. They are not consecutive: 3 is not sent from this menu.
    case C::looperRecord:
        m.looperCommand(1);
        break;
    case C::looperStop:
        m.looperCommand(2);
        break;
    case C::looperUndo:
        m.looperCommand(4);
        break;
    case C::looperClear:
        m.looperCommand(5);
        break;
    case C::trackLibrary:
        setTrue(m.showTrackLibrary);
        break;
    case C::browseTrack:
        m.chooseTrack();
        break;
    // The same call as for auto-scroll, but the page the player is looking at is left as it is.
    case C::playPauseTrack:
        m.toggleSheetPlay();
        break;
    case C::slower:
        m.stepTrackSpeed(1);
        break;
    case C::faster:
        m.stepTrackSpeed(-1);
        break;
    case C::markSection:
        m.markSection();
        break;
    case C::trimTrack:
        m.openTrackTrim();
        break;
    case C::trackTools:
        setTrue(m.showTrackTools);
        break;
    // Steps from the current pitch without limiting it; the range is kept by commandEnabled. From
    // 3, up asks for 4 and down for 2.
    case C::keyUp:
        m.setTrackPitch(t.trackPitch() + 1, true);
        break;
    case C::keyDown:
        m.setTrackPitch(t.trackPitch() - 1, true);
        break;
    case C::originalKey:
        m.setTrackPitch(0, true);
        break;
    case C::toggleLead:
        m.toggleLead();
        break;
    case C::findChords:
        m.detectChords();
        break;
    case C::toggleComputerAudio:
        toggle(m.macAudioEnabled);
        break;
    case C::toggleCapture:
        m.toggleCapture();
        break;
    case C::toggleRecording:
        m.toggleRecording();
        break;
    case C::revealRecordings:
        m.revealRecordings();
        break;
    }
}

// An ID that matches no preset is treated like no ID at all, so a preset deleted in the meantime
// gives the default name.
QString presetNamePrefill(const std::vector<Preset>& presets, const std::optional<QString>& currentPresetID) {
    const Preset* current = nullptr;
    if (currentPresetID)
        for (const Preset& p : presets)
            if (p.id == *currentPresetID) {
                // Points into the caller's list, which stays unchanged during the call, so no
                // preset is copied.
                current = &p;
                break;
            }
    if (!current) return QCoreApplication::translate("ContentView", "My Preset");
    // The name goes in after translation, so a language can put it anywhere in the phrase. A
    // factory preset "Clean" gives "My Clean" in English.
    if (current->isFactory() || current->isPack())
        return QCoreApplication::translate("ContentView", "My %1").arg(current->name);
    return current->name;
}

// The texts belong to the "ContentView" context, not the header bar's, so the two files need
// separate translation entries.
SongNamePrompt songNamePrompt(SongNaming naming, const Song* currentSong) {
    auto tr = [](const char* text) { return QCoreApplication::translate("ContentView", text); };
    SongNamePrompt p;
    const bool rename = naming == SongNaming::rename;
    p.title = rename ? tr("Rename Song") : tr("New Song");
    p.confirm = rename ? tr("Rename") : tr("Create");
    // Only renaming starts from an existing name. For a new song, or a rename with no current
    // song, the field starts empty.
    if (rename && currentSong) p.field = QString::fromStdString(currentSong->name);
    switch (naming) {
    case SongNaming::empty:
        p.message = tr("Starts with the current sound and no chords, lyrics or track.");
        break;
    case SongNaming::copy:
        p.message = tr("Keeps the rig, chords, progression, lyrics and backing track that are here now.");
        break;
    case SongNaming::rename:
        p.message = tr("The song keeps everything else as it is.");
        break;
    }
    return p;
}

// Takes the same naming value the prompt was built from. Both new-song cases make the same call
// and differ only in the flag, which is true for the copy. The name is passed on as given, without
// trimming or an empty check here.
void confirmSongName(AppModel& model, SongNaming naming, const QString& name) {
    switch (naming) {
    case SongNaming::empty:
        model.newSong(name, false);
        break;
    case SongNaming::copy:
        model.newSong(name, true);
        break;
    case SongNaming::rename:
        model.renameCurrentSong(name);
        break;
    }
}

} // namespace fv
