// The song page's sheet: from top to bottom the header's slot, a 1-point divider, the rhythm bar's slot
// and the sheet area, which holds one of the text editor, the song start page, the empty state and the
// sheet (in a scroll area on the live page, at full height on a still render). The hint floats over it
// 56 points from the top; keys of its window reach the sheet through the key catcher; sheet files dropped
// on it open. Every decision is the page state's; this widget places and paints.
#pragma once

#include "core/Observable.h"
#include "sheet/ScrollControlsRow.h"
#include "sheetpage/SheetPageState.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;

namespace fv {

class AppModel;
class AutoScroller;
class HintCapsule;
class KeyCatcher;
class RhythmBarView;
class SheetContent;
class SheetHeaderBar;
class SongStartView;

class SheetPage final : public QWidget {
public:
    SheetPage(AppModel& model, bool scrolls, std::optional<int> highlight = std::nullopt,
              std::optional<LyricTarget> preview = std::nullopt, QWidget* parent = nullptr);
    ~SheetPage() override;

    SheetPageState& state() { return *state_; }

    // The parts, for the header and scrolling to fill in and for tests.
    QWidget* headerSlot() const { return headerSlot_; }
    SheetHeaderBar* header() const { return header_; }
    ScrollControlsRow* scrollControls() const { return controls_.data(); }
    QWidget* rhythmSlot() const { return rhythmSlot_; }
    RhythmBarView* rhythmBar() const { return rhythmBar_; }
    // The live page's auto-scroller; null on a still render.
    AutoScroller* autoScroller() const { return autoScroller_; }
    QStackedWidget* area() const { return area_; }
    QWidget* editor() const { return editor_; }
    QPlainTextEdit* editorText() const { return editorText_; }
    SongStartView* startPage() const { return startPage_; }
    QWidget* emptyState() const { return emptyState_; }
    SheetContent* content() const { return content_; }
    QScrollArea* scroller() const { return scroller_; }
    HintCapsule* hint() const { return hint_; }
    KeyCatcher* keyCatcher() const { return keys_; }

    // The four starters in a row: "Paste Lyrics", "Type Them In", "Add a Tab", "Open a Sheet…".
    QWidget* makeStarters(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* makeEditor();
    QWidget* makeEmptyState();
    void refresh();
    void placeHint();
    void scrollToNewTab();
    // Scrolls so that the row of the tab being edited shows whole, with its tool bar.
    void revealEditedTab();
    void glideTo(int value);

    std::unique_ptr<SheetPageState> state_;
    QWidget* headerSlot_;
    SheetHeaderBar* header_;
    QPointer<ScrollControlsRow> controls_;
    QWidget* rhythmSlot_;
    RhythmBarView* rhythmBar_;
    AutoScroller* autoScroller_ = nullptr;
    QStackedWidget* area_;
    QWidget* editor_ = nullptr;
    QPlainTextEdit* editorText_ = nullptr;
    SongStartView* startPage_;
    QWidget* emptyState_;
    SheetContent* content_;
    QScrollArea* scroller_ = nullptr;
    QWidget* sheetHolder_;
    HintCapsule* hint_;
    KeyCatcher* keys_;
    std::optional<int> editedLine_; // the tab line whose editing was last seen to start
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
