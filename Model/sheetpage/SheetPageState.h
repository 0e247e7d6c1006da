// The song page's sheet, decided without widgets: the page's own state (the text editor and its draft,
// the open chord picker's place, the tab being edited and its undo stack, the picked chord, tapping
// along, the rhythm scroll's clock and seeks, the rows' extents), the values every row derives from it,
// which of the five contents fills the sheet area, what a row click and a key do, how the page reacts to
// the model, which dropped file opens, and adding and finishing tabs. The widgets paint it and forward
// to it. Main thread only.
#pragma once

#include "core/Observable.h"
#include "lyrics/CellRules.h"
#include "notation/RhythmPlan.h"
#include "sheet/ChordDrag.h"
#include "sheetpage/AutoScrollDriver.h"
#include "song/SheetSync.h"
#include "tabs/TabEditor.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fv {

class AppModel;
class ChordBook;

// A row's top and bottom in the sheet's coordinates, in points.
using SheetSpan = std::pair<double, double>;

// What fills the area under the page's bars.
enum class SheetArea {
    editor,     // the text editor replaces the sheet
    startPage,  // no song open and nothing on the sheet: the song start page with the starters
    emptyState, // a song open and nothing on the sheet
    scrolling,  // the live sheet in its scroll area
    still,      // a still render: the rows at full height, nothing scrolls
};

class SheetPageState {
public:
    static constexpr double kRowPadTopBottom = 24;
    static constexpr double kMinTabWidth = 200;
    static constexpr double kHintTop = 56;

    // `scrolls` true: the live page; false: a still render with `highlight` as the line being played
    // and `preview` drawn as if the pointer rested there.
    SheetPageState(AppModel& model, bool scrolls, std::optional<int> highlight = std::nullopt,
                   std::optional<LyricTarget> preview = std::nullopt);
    ~SheetPageState();
    SheetPageState(const SheetPageState&) = delete;
    SheetPageState& operator=(const SheetPageState&) = delete;

    AppModel& model;
    ChordBook& book;
    const bool scrolls;

    // ---- The page's fields
    Observed<bool> editing{false};
    Observed<std::string> draft;
    SheetPicks picks;                                            // what the lyric rows share with the page
    Observed<std::optional<LyricTarget>>& target = picks.target; // the place whose chord picker is open
    TabEditing tabs;                                             // what the tab sections share with the page
    Observed<std::optional<TabEdit>>& tabEdit = tabs.edit;
    std::vector<TabUndo>& tabUndo = tabs.undo;
    Observed<std::optional<int>> newTab; // a tab block just added, to be scrolled into view
    Observed<std::map<int, SheetSpan>> spans;
    Observed<std::optional<int>> activeLine;
    Observed<std::optional<LyricTarget>>& picked = picks.picked; // the chord label picked by a click
    RhythmClock rhythmClock;
    Observed<RhythmSeek> rhythmSeek;
    Observed<std::optional<LyricTarget>> sounding;
    Observed<bool> tapping{false};
    Observed<bool> confirmingClear{false};
    const std::optional<LyricTarget> preview;
    // Counts the sheets brought onto the page whole: a sheet file opened, a song opened, the screen
    // cleared for a new song. Each opens at its top.
    Observed<int> arrivals{0};

    // ---- Derived values
    double size() const;
    // Measures of the rows: the sides' padding, the space between rows, a tab's drawing size and width.
    double sidePadding() const { return 0.5 * size() + 40; }
    double rowSpacing() const { return 0.5 * size(); }
    int tabSize() const;
    static double tabWidth(double width) { return std::max(width, kMinTabWidth); }
    // A track is loaded and lines are tied to it.
    bool followsAudio() const;
    std::optional<int> shownLine() const;
    bool clickResync() const;
    bool tapToTie() const;
    std::optional<LyricTarget> litChord() const;
    // The model's sync points by line; of two on one line the first wins.
    std::map<int, SyncAnchor> syncPointByLine() const;
    // Lines with an accepted tie.
    std::set<int> tiedLines() const;
    // Nothing but blank lines on the sheet.
    bool sheetIsEmpty() const;
    SheetArea area() const;
    // The rows take clicks unless the page is in performance mode at a steady speed.
    bool rowsTakeClicks() const;

    // ---- The rhythm scroll
    // The timing of the sheet at the progression's tempo, while rhythm scroll is on and it times a line.
    std::optional<RhythmPlan> rhythmPlan() const;
    bool showsRhythmBar() const;
    // One bar in seconds at the progression's tempo (a tempo under 20 counts as 20).
    double barLength() const;
    void seekRhythm(double time);
    // Re-times the rhythm scroll to the line's start, when the plan times it.
    void align(int line);

    // ---- Following: what the auto-scroller is handed and what its reports make of the sheet
    // The map the rhythm clock scrolls by: each timed line's start at its row's top, the plan's end at
    // the last row's bottom.
    RhythmTrack track(const RhythmPlan& plan) const;
    // While the sheet follows the audio: the tied lines' times in the decoded audio (the kept trim's
    // start taken off) at their rows' tops, over the sheet's extent.
    std::optional<RhythmTrack> audioMap() const;
    // The steady speed: lines a minute, a line counted as 2.9 times the lyric size.
    double pointsPerSecond() const;
    // What the track player reports; none while the trim editor holds it.
    std::optional<AutoScrollDriver::TrackClock> trackClock() const;
    std::optional<AutoScrollDriver::Playhead> playhead() const;
    // A scroll report: the line at the reading point, which slides from the viewport's top at the
    // sheet's start to its bottom at the end, becomes active (unless the audio or the rhythm decides).
    void follow(double offset, double viewport, double limit);
    // The playhead while following the audio: the line at the map's place and its chord cell sounding.
    void keepAudio(double time, const RhythmTrack& map);
    // The rhythm clock: its time, the plan's line and chord at it.
    void keepTime(double time, const RhythmPlan& plan);

    // ---- Clicks and keys
    // A click on a lyric or tab row, with click re-sync: ties the line or moves the rhythm scroll.
    void lineAction(int line);
    // A click on the sheet that no row or cell took.
    void backgroundClick();
    // A key pressed in the window outside text fields (a Qt::Key); true when the sheet used it.
    bool key(int qtKey);
    // Whether `key` would use it now, changing nothing.
    bool wantsKey(int qtKey) const;

    // ---- Dropped files
    // The first path with a sheet or Guitar Pro extension, in any letter case.
    static std::optional<QString> droppedSheet(const QStringList& paths);
    // Opens that file on the next turn of the event loop; false (refused) while editing or when none fits.
    bool drop(const QStringList& paths);

    // ---- The text editor and the starters
    void startEditing();
    // Done: the draft, chord lines merged, becomes the sheet.
    void finishEditing();
    void cancelEditing();
    // The editor's Paste: the clipboard's text replaces the draft.
    void pasteDraft(const QString& clipboard);
    // "Paste Lyrics": a clipboard text becomes the sheet, chord lines merged; none opens the editor.
    void pasteLyrics(const QString& clipboard);
    // "Open a Sheet…": the header's sheet library.
    void openSheetLibrary();

    // ---- Tabs
    // Finishes the tab being edited, then puts an empty block for the tuner's tuning after `after` (at
    // the end for none) and edits it from the lowest string.
    void addTab(std::optional<int> after);
    // Ends the tab edit, writing the block back trimmed when trimming changed it.
    void finishTab();
    // Where the sheet scrolls to show a row from `top` to `bottom` whole, with the viewport at `offset`
    // and `viewport` high: none when it shows already; a row taller than the viewport shows its top.
    static std::optional<double> reveal(double top, double bottom, double offset, double viewport);

    // ---- The picked chord
    // The chord written at a place of the sheet.
    std::optional<std::string> chordName(const LyricTarget& at) const;
    // Cuts the picked chord's mark out of its text line.
    void removePicked();

    // ---- The page shown and hidden
    void appear();
    void disappear();

private:
    void attachReactions();
    void arrive();

    bool shown_ = false;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
