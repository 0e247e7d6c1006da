/*
 * Builds, paints and updates a strip of cells and a pager, both of which read their fingerings
 * afresh from the chord book through the ChordPanel helpers instead of keeping the choice
 * themselves. setChord() has to come first: until a chord is held, refresh() and the choosing
 * paths do nothing. A click, drag or wheel turn ends in the book's choose(), and the highlight,
 * caption and position follow when refresh() next runs. The pager builds both its scrolling row
 * and its single diagram whatever the mode, and puts only one of them in the layout.
 */
#include "chords/Fingerings.h"

#include "chords/ChordDiagram.h"
#include "chords/ChordPanel.h"
#include "chords/SectionTitle.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "songs/ChordBook.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace fv {
namespace {

// Texts are looked up in the "ChordPanel" translation context, so their translations have to be
// filed under that name and not under the widget classes here.
QString panelTr(const char* text) {
    return QCoreApplication::translate("ChordPanel", text);
}

// Fret texts in the UI face, whose figures are all of one width, so the codes of two fingerings line up.
QFont fretFont() {
    return Theme::font(11, Theme::kSemibold);
}

// Plain text format keeps QLabel from guessing that a text is rich text and reading it as markup.
QLabel* plainLabel(const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

// Without a chord the root falls back to pitch class 0.
int rootOf(const std::optional<Chord>& chord) {
    return chord ? chord->root.pitchClass() : 0;
}

// A text button of the strip's header.
class TextButton : public QAbstractButton {
public:
    explicit TextButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    // Measures with the same font that paintEvent() draws with; change both together or the text
    // gets cut off. Widths are rounded up, with 2 pixels to spare.
    QSize sizeHint() const override {
        const QFontMetricsF fm(Theme::font(11, QFont::Bold));
        return {int(std::ceil(fm.horizontalAdvance(text()))) + 2, int(std::ceil(fm.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(Theme::font(11, QFont::Bold));
        p.setPen(isDown() ? Theme::withOpacity(Theme::accent(), 0.7) : Theme::accent());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// Every fingering of the chord side by side, each kDiagramWidth wide; only the exposed ones are drawn.
class DiagramRow : public QWidget {
public:
    explicit DiagramRow(QWidget* parent) : QWidget(parent) {}
    // Only the pointer is kept, so the list has to stay alive and in place until the next call.
    // The width follows its length: five fingerings make a row 520 pixels wide, and a null list
    // makes one of width 0 that paints nothing.
    void setFingerings(const std::vector<Voicing>* list, int rootPitchClass) {
        list_ = list;
        root_ = rootPitchClass;
        setFixedSize(FingeringPager::kDiagramWidth * (list ? int(list->size()) : 0),
                     FingeringPager::kDiagramHeight);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!list_) return;
        QPainter p(this);
        const int w = FingeringPager::kDiagramWidth;
        // Turns the exposed strip into diagram indices. With the row scrolled to 50, pixels 50 to
        // 153 are exposed, giving 50 / 104 = 0 and 153 / 104 = 1, so two diagrams are drawn. An
        // empty list makes last -1 and the loop does not run.
        const int first = std::max(0, event->rect().left() / w);
        const int last = std::min(int(list_->size()) - 1, event->rect().right() / w);
        for (int i = first; i <= last; ++i)
            paintChordDiagram(p, QRectF(i * w, 0, w, FingeringPager::kDiagramHeight), (*list_)[size_t(i)],
                              root_);
    }

private:
    const std::vector<Voicing>* list_ = nullptr;
    int root_ = 0;
};

// The fingering in use alone.
class SingleDiagram : public QWidget {
public:
    explicit SingleDiagram(QWidget* parent) : QWidget(parent) {
        setFixedSize(FingeringPager::kDiagramWidth, FingeringPager::kDiagramHeight);
    }
    void setFingering(const std::optional<Voicing>& v, int root) {
        // Holds its own copy, unlike DiagramRow, so painting does not depend on the caller's
        // value; with no fingering the widget stays blank.
        voicing_ = v;
        root_ = root;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!voicing_) return;
        QPainter p(this);
        paintChordDiagram(p, QRectF(rect()), *voicing_, root_);
    }

private:
    std::optional<Voicing> voicing_;
    int root_ = 0;
};

} // namespace

// ---- Cell

FingeringCell::FingeringCell(const Voicing& voicing, int rootPitchClass, QWidget* parent)
    : QAbstractButton(parent), voicing_(voicing), rootPitchClass_(rootPitchClass) {
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    const QString frets = QString::fromStdString(voicing.text());
    setToolTip(panelTr("%1 — click to use this fingering").arg(frets));
    setAccessibleName(panelTr("Fingering %1").arg(frets));
}

void FingeringCell::setSelected(bool selected) {
    // The strip's refresh() calls this on each cell, so returning early limits repainting to the
    // cells whose state changes.
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void FingeringCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // The inset is half the 1.5 pixel border, which is drawn centred on the path, so the whole
    // stroke stays inside the widget.
    plate.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    p.fillPath(plate, selected_ ? Theme::withOpacity(Theme::accent(), 0.14) : Theme::grey(1.0, 0.04));
    if (selected_) {
        p.setPen(QPen(Theme::accent(), 1.5));
        p.drawPath(plate);
    }
    // Centres the 80 by 96 diagram in the 90 by 108 cell: 5 pixels left and right, 6 above and
    // below.
    paintChordDiagram(p, QRectF(5, 6, 80, 96), voicing_, rootPitchClass_);
}

// ---- Strip

FingeringStrip::FingeringStrip(ChordBook& book, bool scrolls, QWidget* parent)
    : QWidget(parent), book_(book), scrolls_(scrolls) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    header->setSpacing(8);
    header->addWidget(new SectionTitle(ChordPanel::fingeringsTitle(), this));
    all_ = new TextButton(this);
    connect(all_, &QAbstractButton::clicked, this, [this] { setShowsAll(!showsAll_); });
    header->addWidget(all_);
    header->addStretch(1);
    fret_ = plainLabel(fretFont(), Theme::text(), this);
    fret_->setToolTip(panelTr("The fingering in use, low E string first. x = don't play, 0 = open."));
    header->addWidget(fret_);
    column->addLayout(header);

    // Created without a parent because its owner depends on the mode: the scroll area takes it
    // over in setWidget(), otherwise the strip does.
    row_ = new QWidget;
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(16, 0, 16, scrolls ? 8 : 0);
    rowLayout_->setSpacing(6);
    rowLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (scrolls) {
        // The scroll area sizes the row from its layout whenever cells come or go: a row sized by hand
        // while its new cells are still hidden would keep only its margins.
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(row_);
        // Has to follow setWidget(), which turns background filling on for the widget it is given.
        row_->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
    } else {
        row_->setParent(this);
        column->addWidget(row_, 1);
    }
}

QSize FingeringStrip::sizeHint() const {
    return {kIdealWidth, QWidget::sizeHint().height()};
}

void FingeringStrip::setChord(const Chord& chord) {
    // An empty chord_ differs from any chord, so the first call counts as a change. The same chord
    // given again keeps the long or short list but still refreshes, which picks up a new choice.
    if (chord_ != chord) {
        chord_ = chord;
        showsAll_ = false;
    }
    refresh();
}

void FingeringStrip::setShowsAll(bool on) {
    showsAll_ = on;
    refresh();
}

void FingeringStrip::refresh() {
    if (!chord_) return;
    const ChordPanel::Fingerings f = ChordPanel::fingerings(book_, *chord_);
    const std::vector<Voicing> shown = ChordPanel::shownCells(f, scrolls_, showsAll_);
    // A new choice that leaves the list as it was only moves the highlight in the loop below; the
    // cells are replaced just when the list itself differs. The rebuild has to come first, so that
    // the loop marks the new cells.
    if (shown != shown_) rebuildCells(shown);
    for (FingeringCell* cell : cells())
        cell->setSelected(f.inUse && cell->voicing() == *f.inUse);

    all_->setVisible(ChordPanel::offersAll(f));
    all_->setText(ChordPanel::allButtonTitle(f, showsAll_));
    all_->setToolTip(ChordPanel::allButtonHelp(showsAll_));
    // Read back from the button, so it has to follow setText().
    all_->setAccessibleName(all_->text());
    all_->updateGeometry();
    fret_->setVisible(f.inUse.has_value());
    if (f.inUse) fret_->setText(QString::fromStdString(f.inUse->text()));
}

void FingeringStrip::rebuildCells(const std::vector<Voicing>& shown) {
    shown_ = shown;
    // takeAt() hands over the item without deleting it or its widget, so both are deleted here.
    // The remaining items move down, which is why index 0 is taken until null comes back.
    while (QLayoutItem* item = rowLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int root = rootOf(chord_);
    for (const Voicing& v : shown) {
        auto* cell = new FingeringCell(v, root, row_);
        // The fingering is captured by value, as the loop's reference is gone by the time of a
        // click; the chord is read from chord_ at the click.
        connect(cell, &QAbstractButton::clicked, this, [this, v] {
            if (chord_) book_.choose(v, *chord_);
        });
        rowLayout_->addWidget(cell);
    }
}

// Reads the cells back from the layout, so they come in display order and no second list has to be
// kept in step. The cast is dynamic_cast because FingeringCell has no Q_OBJECT, which qobject_cast
// needs.
std::vector<FingeringCell*> FingeringStrip::cells() const {
    std::vector<FingeringCell*> out;
    for (int i = 0; i < rowLayout_->count(); ++i)
        if (auto* cell = dynamic_cast<FingeringCell*>(rowLayout_->itemAt(i)->widget())) out.push_back(cell);
    return out;
}

QString FingeringStrip::fretText() const {
    // isVisibleTo() tells whether the label would show along with the strip, so the answer is
    // right even before the strip is on screen.
    return fret_->isVisibleTo(this) ? fret_->text() : QString();
}

// ---- Pager

PagerArrow::PagerArrow(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setFixedSize(24, 44);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(help);
    setAccessibleName(help);
}

void PagerArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = isEnabled() ? Theme::text() : Theme::withOpacity(Theme::secondary(), 0.5);
    Icons::paint(p, symbol_, QRectF((width() - 11) / 2.0, (height() - 11) / 2.0, 11, 11), colour);
}

FingeringPager::FingeringPager(ChordBook& book, bool scrolls, QWidget* parent)
    : QWidget(parent), book_(book), scrolls_(scrolls) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->setAlignment(Qt::AlignCenter);
    before_ = new PagerArrow(QStringLiteral("chevron.left"), panelTr("The fingering before"), this);
    after_ = new PagerArrow(QStringLiteral("chevron.right"), panelTr("The next fingering"), this);
    // The step starts from the diagram shown and is not range-checked here; choose() leaves that
    // decision to ChordPanel::settledChoice().
    connect(before_, &QAbstractButton::clicked, this, [this] { choose(shownIndex() - 1); });
    connect(after_, &QAbstractButton::clicked, this, [this] { choose(shownIndex() + 1); });

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The window is exactly one diagram wide, so a bar value that is a multiple of kDiagramWidth
    // shows one whole diagram.
    scroll_->setFixedSize(kDiagramWidth, kDiagramHeight);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    row_ = new DiagramRow(scroll_);
    scroll_->setWidget(row_);
    row_->setAutoFillBackground(false); // the bar's panel shows through
    // DiagramRow handles no mouse or wheel events, so they pass up to the viewport, where
    // eventFilter() gets them before the scroll area does.
    scroll_->viewport()->installEventFilter(this);
    single_ = new SingleDiagram(this);
    scroll_->setVisible(scrolls);
    single_->setVisible(!scrolls);

    row->addWidget(before_);
    row->addWidget(scrolls ? static_cast<QWidget*>(scroll_) : single_);
    row->addWidget(after_);
    column->addLayout(row);

    caption_ = plainLabel(fretFont(), Theme::secondary(), this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setToolTip(
        panelTr("Which fingering this is, and its frets, low E string first. x = don't play, 0 = "
                "open. Swipe sideways for another."));
    column->addWidget(caption_);
    column->addStretch(1);

    wheelEnd_.setSingleShot(true);
    // The wheel gives no sure end of a gesture, so 160 ms without a further wheel event counts as
    // one; each event restarts the timer.
    wheelEnd_.setInterval(160);
    connect(&wheelEnd_, &QTimer::timeout, this, [this] { settle(); });
}

void FingeringPager::setChord(const Chord& chord) {
    const bool changed = chord_ != chord;
    chord_ = chord;
    // The row gets its new width before refresh() scrolls, because the scroll bar clamps values to
    // the range it has.
    if (changed) {
        const ChordPanel::Fingerings f = ChordPanel::fingerings(book_, chord);
        static_cast<DiagramRow*>(row_)->setFingerings(f.list, chord.root.pitchClass());
    }
    refresh();
}

void FingeringPager::refresh() {
    if (!chord_) return;
    const ChordPanel::Fingerings f = ChordPanel::fingerings(book_, *chord_);
    before_->setEnabled(ChordPanel::canPageBefore(f));
    after_->setEnabled(ChordPanel::canPageAfter(f));
    caption_->setText(ChordPanel::pagerCaption(f));
    static_cast<SingleDiagram*>(single_)->setFingering(f.inUse, chord_->root.pitchClass());
    // While a drag or wheel gesture runs, the row is left where the user has moved it; otherwise a
    // refresh would pull it back to the fingering in use.
    if (!dragFrom_ && !wheelEnd_.isActive()) scrollToInUse();
}

void FingeringPager::scrollToInUse() {
    if (!chord_) return;
    const ChordPanel::Fingerings f = ChordPanel::fingerings(book_, *chord_);
    scroll_->horizontalScrollBar()->setValue(f.position * kDiagramWidth);
}

QString FingeringPager::caption() const {
    return caption_->text();
}

// Without scrolling the position comes from the book. Otherwise the bar value is rounded to the
// nearest diagram: 150 / 104 is about 1.44 and gives 1, 160 / 104 is about 1.54 and gives 2.
int FingeringPager::shownIndex() const {
    if (!scrolls_ && chord_) return ChordPanel::fingerings(book_, *chord_).position;
    return int(std::lround(double(scroll_->horizontalScrollBar()->value()) / kDiagramWidth));
}

void FingeringPager::choose(int index) {
    if (!chord_) return;
    const ChordPanel::Fingerings f = ChordPanel::fingerings(book_, *chord_);
    // When there is nothing to choose, the row returns to the fingering in use, so it does not
    // stay on a diagram that was not taken.
    if (std::optional<Voicing> v = ChordPanel::settledChoice(f, index))
        book_.choose(*v, *chord_);
    else
        scrollToInUse();
}

void FingeringPager::settle() {
    // Both gesture marks are cleared before choosing, so that a refresh() following the choice may
    // scroll again.
    wheelEnd_.stop();
    dragFrom_.reset();
    const int index = shownIndex();
    scroll_->horizontalScrollBar()->setValue(index * kDiagramWidth);
    choose(index);
}

bool FingeringPager::eventFilter(QObject* watched, QEvent* event) {
    if (watched != scroll_->viewport() || !scrolls_) return QWidget::eventFilter(watched, event);
    QScrollBar* bar = scroll_->horizontalScrollBar();
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        // Pixel deltas, where the device gives them, move the row one to one. Otherwise an
        // ordinary notch of 120 becomes 120 * 104 / 120 = 104, one whole diagram. Vertical
        // movement is used when there is no horizontal, so a plain wheel pages too.
        int dx = !pixels.isNull() ? (pixels.x() != 0 ? pixels.x() : pixels.y())
                                  : (angle.x() != 0 ? angle.x() : angle.y()) * kDiagramWidth / 120;
        bar->setValue(bar->value() - dx);
        wheelEnd_.start();
        // Consuming the event keeps the scroll area from scrolling a second time for the same
        // turn.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        dragFrom_ = int(mouse->position().x());
        dragStartValue_ = bar->value();
        return true;
    }
    case QEvent::MouseMove:
        if (dragFrom_) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Measured from where the drag began, not from the last move, so rounding and clamping
            // do not add up. Pressed at x 80 with the bar at 104 and moved to x 20, the bar goes
            // to 104 - (20 - 80) = 164, which settles on index 2.
            bar->setValue(dragStartValue_ - (int(mouse->position().x()) - *dragFrom_));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragFrom_) {
            settle();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace fv
