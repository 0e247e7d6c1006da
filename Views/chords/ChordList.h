// The song's chords as chips under two tabs, CHORDS and PROGRESSION, with the header's count, previous
// and next, "More", "Add Chord" and its picker; on the progression tab the progression's controls and
// bars. Chips are keyed by their place in the list: a click selects (and in the compact bar arms the
// chord for placing), the context menu edits, duplicates, moves and removes, a drag carries the chord to
// the sheet.
#pragma once

#include "core/Observable.h"
#include "notation/Chord.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;

namespace fv {

class AppModel;
class ChordBook;
class ChordPicker;
class FlowLayout;
class ProgressionBars;
class ProgressionControls;

class ChordChip : public QAbstractButton {
public:
    ChordChip(ChordBook& book, int index, const Chord& chord, QWidget* parent = nullptr);
    const Chord& chord() const { return chord_; }
    int index() const { return index_; }
    void setState(bool selected, bool placing);
    bool selected() const { return selected_; }
    bool placing() const { return placing_; }
    QSize sizeHint() const override;

    // What the context menu offers for this chip, built fresh on each opening.
    QMenu* makeMenu(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ChordBook& book_;
    int index_;
    Chord chord_;
    bool selected_ = false;
    bool placing_ = false;
    QPoint pressedAt_;
};

// A tab of the list's header: a heading underlined in the accent while selected.
class ListTab : public QAbstractButton {
public:
    ListTab(const QString& title, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

// A small square symbol button of the chord panel (previous, next, "More", tap, pencil).
class BarButton : public QAbstractButton {
public:
    BarButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    // Lit: the accent behind a black symbol (the click switch while on).
    void setLit(bool lit);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    bool lit_ = false;
};

class ChordList : public QWidget {
public:
    ChordList(AppModel& model, bool scrolls, QWidget* parent = nullptr);
    ~ChordList() override;
    void setCompact(bool compact);

    // Parts, for tests.
    std::vector<ChordChip*> chips() const;
    ListTab* chordsTab() const { return chordsTab_; }
    ListTab* progressionTab() const { return progressionTab_; }
    QLabel* countLabel() const { return count_; }
    BarButton* previousButton() const { return previous_; }
    BarButton* nextButton() const { return next_; }
    BarButton* moreButton() const { return more_; }
    QAbstractButton* addButton() const { return add_; }
    QLabel* emptyLabel() const { return empty_; }
    ProgressionControls* controls() const { return controls_; }
    ProgressionBars* bars() const { return bars_; }
    // The open picker, or null.
    ChordPicker* picker() const;

private:
    void refresh();
    void rebuildChips();
    void refreshChips();
    void showPicker(bool open);

    AppModel& model_;
    ChordBook& book_;
    bool compact_ = false;
    ListTab* chordsTab_;
    ListTab* progressionTab_;
    QLabel* count_;
    ProgressionControls* controls_;
    BarButton* previous_;
    BarButton* next_;
    BarButton* more_;
    QAbstractButton* add_;
    QLabel* empty_;
    QScrollArea* chipScroll_;
    QWidget* chipHost_;
    FlowLayout* chipFlow_;
    ProgressionBars* bars_;
    std::vector<ChordChip*> chips_;
    QPointer<QWidget> popup_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
