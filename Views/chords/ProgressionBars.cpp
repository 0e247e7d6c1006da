/*
 * Shows the chord progression as numbered cells in a wrapping grid and keeps them in step with the
 * chord book. ProgressionBars subscribes to three values of the book: new bars lead to rebuild()
 * and refresh(), a new count-in to refresh() alone, and a new playhead to followPlayhead(), which
 * updates the cells and may scroll. A BarCell keeps its own chords and lays them out in
 * chordRects(), which painting and clicking share, so a name is hit where it is drawn. A click on
 * a name goes back to the book through show().
 */
#include "chords/ProgressionBars.h"

#include "chords/ProgressionRules.h"
#include "core/AppModel.h"
#include "kit/FlowLayout.h"
#include "kit/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace fv {
namespace {

// The bar number is painted from x = 4, inside the wider leading padding.
constexpr double kLead = 20, kTrail = 10, kChordGap = 8;
constexpr int kMinWidth = 58, kMinHeight = 34;

// Measuring and painting must share this font, or the names would not fit the rectangles computed
// for them.
QFont chordFont() {
    return Theme::font(15, QFont::Bold);
}

QLabel* plainLabel(const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps Qt from reading characters such as < as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

} // namespace

// ---- Cell

BarCell::BarCell(ChordBook& book, int index, std::vector<Chord> chords, QWidget* parent)
    : QWidget(parent), book_(book), index_(index), chords_(std::move(chords)) {
    setToolTip(ProgressionPanel::barHelp(index));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void BarCell::setPlayhead(std::optional<std::pair<int, int>> playhead) {
    const bool playing = ProgressionPanel::playing(playhead, index_);
    // The playhead is dereferenced only when playing() has placed it in this bar, so playing()
    // must be false for an empty playhead. The -1 matches no chord index.
    const int sounding = playing ? playhead->second : -1;
    // Each playhead change reaches each cell. A step from chord 0 to chord 1 of one bar changes
    // sounding_ there, while the other cells keep false and -1 and return here without a repaint.
    if (playing == playing_ && sounding == sounding_) return;
    playing_ = playing;
    sounding_ = sounding;
    ++repaints_;
    update();
}

// Two names 30 and 24 wide give 20 + 30 + 8 + 24 + 10 = 92. One name 20 wide gives 50, which is
// raised to kMinWidth.
QSize BarCell::sizeHint() const {
    const QFontMetricsF fm(chordFont());
    double w = kLead + kTrail;
    for (size_t i = 0; i < chords_.size(); ++i)
        w += fm.horizontalAdvance(QString::fromStdString(chords_[i].display())) + (i ? kChordGap : 0);
    return {std::max(kMinWidth, int(std::ceil(w))), std::max(kMinHeight, int(std::ceil(fm.height())))};
}

std::vector<QRectF> BarCell::chordRects() const {
    const QFontMetricsF fm(chordFont());
    double total = 0;
    std::vector<double> widths;
    for (size_t i = 0; i < chords_.size(); ++i) {
        widths.push_back(fm.horizontalAdvance(QString::fromStdString(chords_[i].display())));
        total += widths.back() + (i ? kChordGap : 0);
    }
    // The row is centred in the room between the leading and trailing padding.
    const double room = width() - kLead - kTrail;
    // A row wider than the room starts at the lead and runs over to the right, not into the bar
    // number. In a cell 58 wide, a name of 20 has a room of 28 and starts at 20 + 4 = 24.
    double x = kLead + std::max(0.0, (room - total) / 2);
    std::vector<QRectF> out;
    for (double w : widths) {
        // The gap belongs to no rectangle, so a click between two names hits neither.
        out.emplace_back(x, (height() - fm.height()) / 2, w, fm.height());
        x += w + kChordGap;
    }
    return out;
}

void BarCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(plate, playing_ ? Theme::accent() : Theme::grey(1.0, 0.08));

    p.setFont(Theme::font(11, QFont::Bold));
    p.setPen(playing_ ? QColor(0, 0, 0, 128) : Theme::withOpacity(Theme::secondary(), 0.7));
    p.drawText(QRectF(4, 2, 30, 14), Qt::AlignLeft | Qt::AlignTop, QString::number(index_ + 1));

    p.setFont(chordFont());
    // One rectangle per chord, in the same order, so the index i serves both lists.
    const std::vector<QRectF> rects = chordRects();
    for (size_t i = 0; i < chords_.size(); ++i) {
        QColor ink = Theme::text();
        if (playing_)
            ink = int(i) == sounding_ ? QColor(Qt::black)
                                      : QColor(0, 0, 0, int(255 * ProgressionPanel::kQuietChordOpacity));
        p.setPen(ink);
        p.drawText(rects[i], Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(chords_[i].display()));
    }
}

void BarCell::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::vector<QRectF> rects = chordRects();
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(event->position())) {
            book_.show(chords_[i]);
            return;
        }
}

// ---- Bars

ProgressionBars::ProgressionBars(AppModel& model, bool scrolls, QWidget* parent)
    : QWidget(parent), book_(model.chordBook), scrolls_(scrolls) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // The empty text and the grid both have stretch 1, but refresh() shows just one of them, which
    // then takes the free height.
    empty_ = plainLabel(Theme::font(12, Theme::kSemibold), Theme::secondary(), this);
    empty_->setText(ProgressionPanel::emptyText());
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An ignored width lets the text wrap to the panel instead of forcing the panel as wide as the
    // text.
    empty_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    column->addWidget(empty_, 1);

    countIn_ = plainLabel(Theme::font(11, QFont::Bold), Theme::accent(), this);
    column->addWidget(countIn_);

    grid_ = new QWidget;
    flow_ = new FlowLayout(6);
    grid_->setLayout(flow_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The grid takes the viewport's width, which is what the flow layout wraps to.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // grid_ was made without a parent; the scroll area takes ownership of it here.
    scroll_->setWidget(grid_);
    // This must follow setWidget(), which switches the widget's background filling on.
    grid_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    scrollAnimation_.setDuration(ProgressionPanel::kScrollMilliseconds);
    scrollAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&scrollAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { scroll_->verticalScrollBar()->setValue(v.toInt()); });

    subscriptions_.push_back(book_.bars.subscribe([this] {
        rebuild();
        refresh();
    }));
    subscriptions_.push_back(book_.countIn.subscribe([this] { refresh(); }));
    subscriptions_.push_back(book_.playhead.subscribe([this] { followPlayhead(); }));
    // The first playhead change is compared with the position at construction.
    lastPlayhead_ = book_.playhead();
    rebuild();
    refresh();
}

ProgressionBars::~ProgressionBars() = default;

void ProgressionBars::rebuild() {
    const std::vector<Progression::Bar>& bars = book_.bars();
    // Cells are matched by bar index: a cell whose bar is unchanged stays.
    bool same = cells_.size() == bars.size();
    // The sizes are compared first, so the index stays in range for both lists.
    for (size_t i = 0; same && i < bars.size(); ++i)
        same = cells_[i]->chords() == bars[i];
    // The cells are kept only if all the bars are equal; a single changed bar replaces the whole
    // set.
    if (same) return;
    for (BarCell* cell : cells_) {
        flow_->removeWidget(cell);
        cell->hide();
        // Deletion waits for the event loop, so a cell whose handler is still running is not
        // destroyed under it. Hiding takes it off the screen at once.
        cell->deleteLater();
    }
    cells_.clear();
    for (size_t i = 0; i < bars.size(); ++i) {
        auto* cell = new BarCell(book_, int(i), bars[i], grid_);
        // followPlayhead() runs only on a change, so a new cell has to be given the current
        // position here.
        cell->setPlayhead(book_.playhead());
        flow_->addWidget(cell);
        cells_.push_back(cell);
    }
}

void ProgressionBars::refresh() {
    const bool empty = book_.bars().empty();
    empty_->setVisible(empty);
    scroll_->setVisible(!empty);
    countIn_->setVisible(!empty && book_.countIn().has_value());
    if (book_.countIn()) countIn_->setText(ProgressionPanel::countInText(*book_.countIn()));
}

void ProgressionBars::followPlayhead() {
    const std::optional<std::pair<int, int>> now = book_.playhead();
    for (BarCell* cell : cells_)
        cell->setPlayhead(now);
    const std::optional<int> target = ProgressionPanel::scrollTarget(lastPlayhead_, now);
    // Stored before the early return below, so that the next change is compared with this position
    // even when nothing scrolls.
    lastPlayhead_ = now;
    if (!target || !scrolls_ || *target >= int(cells_.size())) return;
    ++scrollRequests_;
    const BarCell* cell = cells_[size_t(*target)];
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Puts the middle of the cell in the middle of the viewport. A cell at y = 200, 34 high, in a
    // viewport of 120 gives 200 + 17 - 60 = 157; one at y = 0 gives -43, which the clamp below
    // raises to the bar's minimum.
    const int centre = cell->y() + cell->height() / 2 - scroll_->viewport()->height() / 2;
    // A scroll still under way is cut short and the new one starts from the bar's present value,
    // so the grid does not jump.
    scrollAnimation_.stop();
    scrollAnimation_.setStartValue(bar->value());
    scrollAnimation_.setEndValue(std::clamp(centre, bar->minimum(), bar->maximum()));
    scrollAnimation_.start();
}

} // namespace fv
