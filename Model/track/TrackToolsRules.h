// What the track tools popover shows and what its controls may do, decided apart from drawing: the trim
// button and the kept length, the key readout and its steps, the chord finding row, and the stems
// section (the separator's note, the separation status, the lead switch and one row per stem), with the
// count of stems whose change makes the popover open anew. Texts come back localised.
#pragma once

#include "core/ModelTypes.h"

#include "song/Song.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fv {

class AppModel;

namespace TrackTools {

// "Original key", "Up 1 semitone", "Down 5 semitones", ...
QString keyText(int semitones);

struct KeyFace {
    QString text;
    bool moved = false; // the readout in the accent colour
    bool downEnabled = false;
    bool upEnabled = false;
    bool originalEnabled = false;
    bool operator==(const KeyFace&) const = default;
};
KeyFace key(int semitones);

// "2:05 is played": the kept length in whole minutes and seconds.
QString playedText(double seconds);

struct TrimFace {
    bool enabled = false;
    std::optional<QString> played{}; // the kept length of the loaded file's trim
    bool operator==(const TrimFace&) const = default;
};
TrimFace trim(const AppModel& model);

struct ChordsFace {
    std::optional<double> progress{}; // a search runs: the bar and Cancel in place of the button
    bool findEnabled = false;
    std::optional<QString> warning{}; // the last failure, as the warning sign's tooltip
    bool operator==(const ChordsFace&) const = default;
};
ChordsFace chords(const AppModel& model);

// ---- The stems section ----
// What the current separator is: the stem model's name, or how the built-in one works.
QString separatorNote(const AppModel& model);

struct PartsStatus {
    enum class Kind { none, working, warning };
    Kind kind = Kind::none;
    double progress = 0; // working: the bar's fraction
    QString text;        // working: "Separating…"; warning: the tooltip
    bool operator==(const PartsStatus&) const = default;
};
PartsStatus partsStatus(const AppModel& model);

// The lead switch stands only for a separator with two stems or more.
bool leadSwitchShown(const AppModel& model);
// On while any lead stem is turned down.
bool leadSwitchOn(const AppModel& model);
// Flipping the switch to `on`: the lead is toggled only when that differs from what it shows.
void flipLead(AppModel& model, bool on);

struct StemRow {
    QString stem;
    QString name;
    StemLevel level = StemLevel::full;
    bool operator==(const StemRow&) const = default;
};
// One row per stem of the current separator, in its order, each at its level (full without an entry).
std::vector<StemRow> stemRows(const AppModel& model);

// ---- The stem model's offer and menu ----
// A byte count as SI units with one decimal, a trailing zero decimal dropped: "176.3 MB", "84 MB".
QString sizeText(qint64 bytes);

struct OfferFace {
    enum class Kind { none, button, downloading, installing, failed };
    Kind kind = Kind::none;
    QString title; // button: "Get the Stem Model (…)"; downloading, installing: the line beside the bar
    QString help;  // button: what a model does, and its credit or name
    double progress = 0;
    QString message; // failed: the warning's tooltip
    bool operator==(const OfferFace&) const = default;
};
// Nothing while a stem model is loaded.
OfferFace offer(const AppModel& model);

struct ModelMenu {
    bool shown = false;
    bool remove = false; // "Remove Model"
    bool folder = false; // "Models Folder"
    QString help;
    bool operator==(const ModelMenu&) const = default;
};
ModelMenu modelMenu(const AppModel& model);

// The number of stems of the current separator.
int stemCount(const AppModel& model);

// Follows the stem count while the popover shows: the count found when it opened does not count, any
// later change does.
class StemCountWatch {
public:
    void shown(int count) { count_ = count; }
    // True when `count` differs from the last one seen.
    bool changed(int count) {
        const bool moved = count_ && *count_ != count;
        count_ = count;
        return moved;
    }

private:
    std::optional<int> count_;
};

// Closes the popover, and opens it anew at its new size 0.4 s later.
void reopen(AppModel& model);

} // namespace TrackTools
} // namespace fv
