// The scroll controls over the sheet, decided without widgets: the play button's four faces, the rhythm
// switch, which setting fills the slot (the tempo, tap and metre controls, the speed slider, or nothing),
// the metre menu with its checkmarks, the speed's help, and clearing the lines tied to the track. The row
// keeps no state: it reads the chord book, the transport and the sync points. Main thread only.
#pragma once

#include <QString>

#include <vector>

namespace fv {

class AppModel;
class SheetPageState;

// What stands between the rhythm switch and the follow chip.
enum class ScrollSetting {
    rhythm, // tempo stepper, tap button and metre menu
    speed,  // the steady speed slider
    none,   // a track is loaded: the follow chip alone tells how the sheet moves
};

struct PlayFace {
    QString text;
    QString symbol;
    QString help;
    bool lit = false;
    bool operator==(const PlayFace&) const = default;
};

struct MetreItem {
    QString text;
    double value = 0;
    bool checked = false;
    bool operator==(const MetreItem&) const = default;
};

namespace ScrollControls {

inline constexpr double kMinSpeed = 3;
inline constexpr double kMaxSpeed = 40;

// Lit: a loaded track plays, or without a track the steady auto-scroll runs.
bool lit(bool trackLoaded, bool trackPlaying, bool lyricsScrolling);
PlayFace playFace(bool trackLoaded, bool lit);
PlayFace playFace(const AppModel& model);

ScrollSetting setting(bool rhythmScroll, bool followsAudio, bool trackLoaded);
ScrollSetting setting(const SheetPageState& page);

QString rhythmHelp(bool on);
QString rhythmAccessible();

// The stepper's text: the tempo's whole part, "120 bpm".
QString tempoText(double bpm);
QString slowerHelp();
QString fasterHelp();
QString tapHelp();
// "2/4", "3/4", "4/4", "6/8"; any other count over 4.
QString metreLabel(int beatsPerBar);
QString metreHelp();
QString beatsHeader();
QString lengthHeader();
std::vector<MetreItem> beatsItems(int beatsPerBar);
std::vector<MetreItem> lengthItems(double barsPerChord);
// The slider's help with the speed rounded, halves away from zero.
QString speedHelp(double linesPerMinute);
QString speedAccessible();

// A "Beats in a bar" choice: stored, then handed to the click whether it plays or not.
void chooseBeats(AppModel& model, int beatsPerBar);
// The tempo one up or down; the model rounds and holds it to its range.
void stepTempo(AppModel& model, int step);

// The confirmation that forgets the lines tied to the track.
QString clearTitle();
QString clearMessage();
QString clearButton();
QString cancelButton();
// "Clear": tap-along ends, a running suggestion run stops, its notice goes, the sync is emptied and the
// model saves.
void clearAlignment(SheetPageState& page);

} // namespace ScrollControls
} // namespace fv
