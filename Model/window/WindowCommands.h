// The window's menus and prompts as decisions on the model: which commands the menus hold, their titles
// (English keys, looked up with LK), shortcuts, when each is enabled and what it does, and what the
// naming prompts start with. The views only build the menus from this and forward the triggers.
#pragma once

#include "core/ModelTypes.h"
#include "rig/Preset.h"

#include <QString>

#include <optional>
#include <vector>

namespace fv {

class AppModel;

enum class Command {
    // application menu
    checkForUpdates,
    settings,
    quit,
    // Song
    newEmptySong,
    saveAsNewSong,
    renameSong,
    closeSong,
    // Rig
    toggleAudio,
    toggleTuner,
    setupGuide,
    meetingMode,
    previousPreset,
    nextPreset,
    savePreset,
    installPack,
    exportPack,
    revealPacks,
    // Chords
    toggleChords,
    addChord,
    toggleSongPage,
    toggleAutoScroll,
    togglePerformance,
    toggleProgression,
    sheetLibrary,
    openSheetFile,
    exportSheet,
    previousChord,
    nextChord,
    // Transport
    looperRecord,
    looperStop,
    looperUndo,
    looperClear,
    trackLibrary,
    browseTrack,
    playPauseTrack,
    slower,
    faster,
    markSection,
    trimTrack,
    trackTools,
    keyUp,
    keyDown,
    originalKey,
    toggleLead,
    findChords,
    toggleComputerAudio,
    toggleCapture,
    toggleRecording,
    revealRecordings,
};

// One row of a menu: a command, or a divider when `command` is empty.
struct MenuRow {
    std::optional<Command> command;
    // The key as Qt's portable key-sequence text ("Ctrl+Shift+N"); empty: none.
    const char* shortcut = "";
};

struct MenuSpec {
    const char* title; // English key
    std::vector<MenuRow> rows;
    // The saved songs follow the rows, after a divider, one item each.
    bool listsSongs = false;
};

// The menus in menu-bar order: the application menu, "Song", "Rig", "Chords", "Transport".
const std::vector<MenuSpec>& menus();

// The title as an English key; for a command whose title follows the state, the one that fits now.
QString commandTitle(const AppModel& model, Command command);
bool commandEnabled(const AppModel& model, Command command);
// Whether the command's item is in its menu now (the pack items only with the advanced features).
bool commandShown(const AppModel& model, Command command);
// Runs the command on the model. "Save Preset" on a preset that is not the player's own asks the window
// for a new name (`AppModel::showSaveAs`); "Quit" is the application's and does nothing here.
void perform(AppModel& model, Command command);

// What the "Save Preset" prompt's name field starts with: "My Preset" with no current preset, "My" and the
// name for a factory or pack preset (one localised phrase), else the preset's own name.
QString presetNamePrefill(const std::vector<Preset>& presets, const std::optional<QString>& currentPresetID);

// The song-name prompt for one case, its texts already localised.
struct SongNamePrompt {
    QString title;
    QString field; // what the field starts with
    QString confirm;
    QString message;
};
SongNamePrompt songNamePrompt(SongNaming naming, const Song* currentSong);
// Runs the prompt's main button with the field's text.
void confirmSongName(AppModel& model, SongNaming naming, const QString& name);

} // namespace fv
