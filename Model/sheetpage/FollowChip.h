// The follow chip at the end of the scroll controls and the sync marks in the sheet's margin, decided
// without widgets: which way the sheet finds its place (the audio, the tempo or the track's length), the
// chip's face and menu, and each tied or suggested line's mark with its time and its menu. What the
// entries do goes through the model's sync commands. Main thread only.
#pragma once

#include "song/SheetSync.h"

#include <QString>

#include <optional>
#include <vector>

namespace fv {

class AppModel;
class SheetPageState;

enum class FollowForm {
    menu,  // a face with a chevron that opens the alignment menu
    label, // the face alone
    none,  // no chip
};

struct FollowChipFace {
    FollowForm form = FollowForm::none;
    QString text;
    QString symbol;
    QString help; // empty on a still render
    bool lit = false;
    bool chevron = false;
    bool operator==(const FollowChipFace&) const = default;
};

// The chip's menu, top to bottom: the header with "Tap Along" and the suggest item, the suggestions
// section when there are suggestions, a divider and "Clear the Alignment…".
struct FollowMenu {
    QString header;
    QString tapAlong;
    bool tapping = false; // "Tap Along" carries a checkmark
    QString suggest;
    bool suggestEnabled = true;
    std::optional<QString> accept; // with the discard item, only when the track's sync has suggestions
    QString discard;
    QString clear;
    bool clearEnabled = false;
    bool operator==(const FollowMenu&) const = default;
};

// What the chip and its menu read of the model and the page.
struct FollowInputs {
    bool trackLoaded = false;
    bool rhythmScroll = false;
    bool scrolls = true;      // the live page; false on a still render
    int syncPoints = 0;       // lines the sheet follows in the loaded track
    bool currentSync = false; // the sync belongs to the loaded track's path
    int anchors = 0;
    int suggestions = 0;
    bool matched = false; // the current sync stores a match score
    bool analysing = false;
    bool tapping = false;

    static FollowInputs of(const SheetPageState& page);
};

enum class MarkAction { accept, startsNow, drop };

struct MarkItem {
    QString text;
    MarkAction action;
    bool destructive = false;
    bool operator==(const MarkItem&) const = default;
};

namespace FollowChip {

FollowChipFace face(const FollowInputs& in);
FollowMenu menu(const FollowInputs& in);

// The mark's time: the anchor's time less the decoded track's start offset, as minutes and seconds
// ("%d:%02d", minutes not wrapped); a time that is not finite or beyond 99,999 minutes reads "–:––".
QString markText(double time, double offset);
QString markHelp(bool accepted);
std::vector<MarkItem> markMenu(bool accepted);
void perform(AppModel& model, MarkAction action, int line);

// Where a mark stands, from the top-left corner of its line's text: a frame 38 points wide with the
// mark at its trailing edge.
inline constexpr double kMarkFrame = 38;
inline constexpr double kMarkHeight = 17;
inline constexpr double kMarkInset = 4;
inline double markX(double size) {
    return -(0.5 * size + 42);
}
inline double markY(double size) {
    return 0.25 * size;
}

} // namespace FollowChip
} // namespace fv
