/*
 * Paints the rhythm bar and turns presses and drags on its track into seeks. The plan is kept in
 * plan_ and taken again from the page state when the sheet, the progression, rhythm scrolling or
 * the bars per chord change. The position is not stored: face() reads it from the rhythm clock
 * each time it is needed. Clock reports and new plans both end in followValue and a repaint, while
 * seekAt only passes a time to the state and leaves the drawing to those reports.
 */
#include "sheet/RhythmBarView.h"

#include "kit/Theme.h"
#include "sheetpage/SheetPageState.h"
#include "songs/ChordBook.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace fv {

namespace {

QFont labelFont() {
    return Theme::font(11, QFont::Bold);
}

QFont noteFont() {
    return Theme::font(11, Theme::kSemibold);
}

void capsule(QPainter& p, const QRectF& r, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, color);
}

} // namespace

RhythmBarView::RhythmBarView(SheetPageState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("RhythmBar"));
    setFixedHeight(kHeight);
    // The note is left out of this sum: 2 * 20 + 96 + 10 + 80 = 226. In a narrow bar the track
    // keeps its 80 and the note is elided, down to no width at all.
    setMinimumWidth(2 * kSide + kMinLabel + kGap + kMinTrack);
    setAccessibleName(RhythmBarFace::accessible());
    setMouseTracking(false);
    ChordBook& book = state_.book;
    auto replanned = [this] {
        replan();
        followValue();
        update();
    };
    subscriptions_.push_back(book.sheet.subscribe(replanned));
    subscriptions_.push_back(book.progression.subscribe(replanned));
    subscriptions_.push_back(book.rhythmScroll.subscribe(replanned));
    subscriptions_.push_back(book.rhythmBarsPerChord.subscribe(replanned));
    // The clock gives a token, not a Subscription, so the destructor must hand it back; otherwise
    // the clock would go on calling a lambda whose this is gone.
    clockToken_ = state_.rhythmClock.observe([this](double) {
        followValue();
        update();
    });
    replan();
    followValue();
}

void RhythmBarView::followValue() {
    // "Bar C of B" for assistive technology; the desktop's accessibility bus reads it as the description.
    const QString value = face().label();
    // Clock reports come here even when the label reads the same, so the description is set only
    // when its text differs.
    if (value != accessibleDescription()) setAccessibleDescription(value);
}

RhythmBarView::~RhythmBarView() {
    state_.rhythmClock.forget(clockToken_);
}

void RhythmBarView::replan() {
    plan_ = state_.rhythmPlan();
}

RhythmBarFace RhythmBarView::face() const {
    // Without a plan the total is 0, as it is in seekAt.
    return RhythmBarFace::make(state_.rhythmClock.time(), plan_ ? plan_->total : 0, state_.barLength());
}

int RhythmBarView::labelWidth() const {
    const RhythmBarFace f = face();
    RhythmBarFace widest = f;
    widest.bar = f.bars; // the widest the label gets for this plan, so the track does not shift
    return std::max(kMinLabel, QFontMetrics(labelFont()).horizontalAdvance(widest.label()) + 2);
}

int RhythmBarView::noteWidth() const {
    return QFontMetrics(noteFont()).horizontalAdvance(RhythmBarFace::note());
}

QRectF RhythmBarView::trackRect() const {
    const double left = kSide + labelWidth() + kGap;
    const double right = std::max(left + kMinTrack, double(width() - kSide - noteWidth() - kGap));
    return {left, (height() - 18) / 2.0, right - left, 18};
}

void RhythmBarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Theme::withOpacity(Theme::panel(), 0.6));
    const RhythmBarFace f = face();

    p.setFont(labelFont());
    p.setPen(Theme::secondary());
    const int labelW = labelWidth();
    p.drawText(QRect(kSide, 0, labelW, height()), Qt::AlignLeft | Qt::AlignVCenter, f.label());

    const QRectF track = trackRect();
    const double mid = track.center().y();
    capsule(p, QRectF(track.left(), mid - 2.5, track.width(), 5), Theme::grey(1, 0.08));
    capsule(p, QRectF(track.left(), mid - 2.5, f.fillWidth(track.width()), 5),
            Theme::withOpacity(Theme::accent(), 0.8));

    p.setFont(noteFont());
    const double noteLeft = track.right() + kGap;
    const QRect noteRect(int(noteLeft), 0, std::max(0, width() - kSide - int(noteLeft)), height());
    const QString note =
        QFontMetrics(noteFont()).elidedText(RhythmBarFace::note(), Qt::ElideRight, noteRect.width());
    p.drawText(noteRect, Qt::AlignLeft | Qt::AlignVCenter, note);
}

void RhythmBarView::seekAt(double x) {
    const QRectF track = trackRect();
    state_.seekRhythm(RhythmBarFace::seekTime(x - track.left(), track.width(), plan_ ? plan_->total : 0));
}

void RhythmBarView::mousePressEvent(QMouseEvent* event) {
    // Other presses go to QWidget, which ignores them so that the parent can take them.
    if (event->button() != Qt::LeftButton || !trackRect().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    seekAt(event->position().x());
}

void RhythmBarView::mouseMoveEvent(QMouseEvent* event) {
    // A drag may leave the track; x is passed on without clamping, so it can be negative or beyond
    // the track's width.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) seekAt(event->position().x());
}

void RhythmBarView::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

bool RhythmBarView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (trackRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), RhythmBarFace::help(), this);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(RhythmBarFace::accessible());
        followValue();
    }
    return QWidget::event(event);
}

} // namespace fv
