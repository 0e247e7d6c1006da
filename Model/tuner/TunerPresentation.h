// What the tuner panel shows, decided apart from drawing: the closeness of a reading, the direction and
// distance texts, what the status line says, the tuning list, the string row's labels, caption and
// arrows, and the gauge's geometry.
#pragma once

#include "core/ModelTypes.h"
#include "notation/Tuning.h"

#include <QString>

#include <optional>
#include <vector>

namespace fv {

// How close a reading is to its target; `none` without a pitch.
enum class Closeness { ok, warn, bad, none };
Closeness closeness(bool hasPitch, float cents);

// "+12 cents" below 150 cents, else whole semitones: "2 semitones low" / "3 semitones high".
QString tunerDistance(float cents);

// Which way to turn the peg, and its text.
struct TunerDirection {
    enum class Kind { inTune, up, down };
    Kind kind = Kind::inTune;
    QString text;
};
// `string` set means the tuning has strings; far off (over 50 cents) the target note is named.
TunerDirection tunerDirection(float cents, std::optional<int> string, int target, bool flats);
// The readout's detail: "110.0 Hz   +4 cents".
QString tunerDetail(float frequency, float cents);
// The readout without a pitch.
QString tunerPrompt(const Tuning& tuning);

// The status line for what the tuner listens with.
struct EarStatusLine {
    enum class Action { none, useGuitarInput, useMicrophone, startAudio, openSettings };
    QString symbol; // empty: the line is empty
    QString text;
    bool warns = false;
    bool showsLevel = false;
    Action action = Action::none;
    QString actionTitle;
    QString actionHelp;
};
// `guitarInputUsable`: there is both a microphone and a separate guitar input to choose between.
EarStatusLine earStatus(const TunerEar& ear, bool guitarInputUsable);
// The microphone level bar's filled fraction: empty at -70 dB, full at -20 dB.
double micLevelFraction(float levelDb);

// The tuning list: built-in tunings, the custom one when kept, then chromatic.
std::vector<Tuning> tuningList(TunerInstrument instrument, const std::optional<Tuning>& custom);
// The list's height in points: 32 per row, at most 336.
double tuningListHeight(int rows);

// A string's number for the player: the lowest string is the highest number.
int stringNumber(int index, int count);
// Note name and octave of a string button ("E♭", "4").
QString stringNoteName(int note, bool flats);
QString stringOctave(int note);
// What the string row's caption says.
QString stringRowCaption(const Tuning& tuning, std::optional<int> locked, bool editing);
// Whether an arrow may move a string's note by `step` (+1 or -1) within the instrument's bounds.
bool arrowEnabled(TunerInstrument instrument, int note, int step);

// The gauge: the needle's centre x in a gauge `width` wide, and a tick's centre x (n = -10...10).
double needleX(double width, float cents);
double tickX(double width, int n);

} // namespace fv
