// The selected chord's fingerings: the full bar's strip of clickable diagram cells (the most comfortable
// few plus the one in use, or all of them) and the compact bar's pager, one diagram between two arrows
// that also pages by dragging or the wheel, snapping to whole diagrams. Every choice goes through the
// chord book, which saves it at once.
#pragma once

#include "notation/Chord.h"
#include "notation/Voicing.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace fv {

class ChordBook;
class SectionTitle;

class FingeringCell : public QAbstractButton {
public:
    static constexpr int kWidth = 90;
    static constexpr int kHeight = 108;
    FingeringCell(const Voicing& voicing, int rootPitchClass, QWidget* parent = nullptr);
    const Voicing& voicing() const { return voicing_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Voicing voicing_;
    int rootPitchClass_;
    bool selected_ = false;
};

class FingeringStrip : public QWidget {
public:
    static constexpr int kMinWidth = 260;
    static constexpr int kIdealWidth = 440;
    FingeringStrip(ChordBook& book, bool scrolls, QWidget* parent = nullptr);
    // At its ideal width when the bar has room; the chord list takes what is left.
    QSize sizeHint() const override;
    // A different chord returns to the short list.
    void setChord(const Chord& chord);
    // Follows the chord book's choice.
    void refresh();

    bool showsAll() const { return showsAll_; }
    void setShowsAll(bool on);
    std::vector<FingeringCell*> cells() const;
    QAbstractButton* allButton() const { return all_; }
    QString fretText() const;

private:
    void rebuildCells(const std::vector<Voicing>& shown);

    ChordBook& book_;
    bool scrolls_;
    std::optional<Chord> chord_;
    bool showsAll_ = false;
    std::vector<Voicing> shown_;
    QAbstractButton* all_;
    QLabel* fret_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
};

// The pager's left and right arrows.
class PagerArrow : public QAbstractButton {
public:
    PagerArrow(const QString& symbol, const QString& help, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

class FingeringPager : public QWidget {
public:
    static constexpr int kWidth = 196;
    static constexpr int kDiagramWidth = 104;
    static constexpr int kDiagramHeight = 92;
    FingeringPager(ChordBook& book, bool scrolls, QWidget* parent = nullptr);
    void setChord(const Chord& chord);
    void refresh();

    PagerArrow* before() const { return before_; }
    PagerArrow* after() const { return after_; }
    QString caption() const;
    // The diagram the scrolled row rests on.
    int shownIndex() const;
    // Ends a drag or wheel gesture: snaps to the nearest whole diagram and chooses it unless it is in use.
    void settle();
    QScrollArea* scroller() const { return scroll_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int index);
    void scrollToInUse();

    ChordBook& book_;
    bool scrolls_;
    std::optional<Chord> chord_;
    PagerArrow* before_;
    PagerArrow* after_;
    QScrollArea* scroll_;
    QWidget* row_;    // all diagrams side by side, painted where exposed
    QWidget* single_; // the one in use, without scrolling
    QLabel* caption_;
    QTimer wheelEnd_;
    std::optional<int> dragFrom_;
    int dragStartValue_ = 0;
};

} // namespace fv
