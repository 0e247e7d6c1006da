// The progression's bars as numbered cells in a wrapping grid: the count-in above them while counting,
// the playing bar lit with its sounding chord in full, the grid following the playing bar. Clicking a
// chord shows it on the chord card.
#pragma once

#include "core/Observable.h"
#include "notation/Chord.h"

#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;

namespace fv {

class AppModel;
class ChordBook;
class FlowLayout;

class BarCell : public QWidget {
public:
    BarCell(ChordBook& book, int index, std::vector<Chord> chords, QWidget* parent = nullptr);
    // Repaints only when what this cell shows changes.
    void setPlayhead(std::optional<std::pair<int, int>> playhead);
    bool playing() const { return playing_; }
    int sounding() const { return sounding_; }
    const std::vector<Chord>& chords() const { return chords_; }
    int repaints() const { return repaints_; }
    // Where each chord's name is drawn.
    std::vector<QRectF> chordRects() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ChordBook& book_;
    int index_;
    std::vector<Chord> chords_;
    bool playing_ = false;
    int sounding_ = -1;
    int repaints_ = 0;
};

class ProgressionBars : public QWidget {
public:
    ProgressionBars(AppModel& model, bool scrolls, QWidget* parent = nullptr);
    ~ProgressionBars() override;

    const std::vector<BarCell*>& cells() const { return cells_; }
    QLabel* countInLabel() const { return countIn_; }
    QLabel* emptyLabel() const { return empty_; }
    QScrollArea* scroller() const { return scroll_; }
    // How many times the grid was asked to scroll to a bar.
    int scrolls() const { return scrollRequests_; }

private:
    void rebuild();
    void refresh();
    void followPlayhead();

    ChordBook& book_;
    bool scrolls_;
    QLabel* countIn_;
    QLabel* empty_;
    QScrollArea* scroll_;
    QWidget* grid_;
    FlowLayout* flow_;
    std::vector<BarCell*> cells_;
    std::optional<std::pair<int, int>> lastPlayhead_;
    QVariantAnimation scrollAnimation_;
    int scrollRequests_ = 0;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
