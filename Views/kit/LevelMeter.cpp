/*
 * Turns decibel readings into bar repaints that cost little. A published reading is converted once
 * to a 0..1 level and handed to the meters registered for its channel, and a meter that sees a
 * large enough move invalidates just the strip its bar gained or lost. Painting then copies from
 * two cached pixmaps, the meter drawn empty and drawn full, which are rendered again after a
 * resize or a change of pixel ratio.
 */
#include "kit/LevelMeter.h"

#include "core/SubModels.h"
#include "kit/ControlMath.h"
#include "kit/Theme.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fv {

MeterFeed& MeterFeed::shared() {
    static MeterFeed* feed = new MeterFeed; // never released: meters may outlive static destruction order
    return *feed;
}

void MeterFeed::registerView(LevelMeterView* view, Channel channel) {
    // A destroyed meter leaves a null QPointer behind, which is how dead entries are recognised;
    // meters need no call to unregister.
    std::erase_if(entries_, [](const Entry& e) { return e.view.isNull(); });
    entries_.push_back({channel, view});
}

void MeterFeed::publish(Channel channel, float db) {
    if (entries_.empty()) return;
    const float level = meterLevel(db);
    for (const Entry& e : entries_)
        if (e.channel == channel && e.view) e.view->showLevel(level);
}

void MeterFeed::publish(const MeterModel& levels) {
    publish(Channel::input, levels.inputDb);
    publish(Channel::outputL, levels.outLDb);
    publish(Channel::outputR, levels.outRDb);
    publish(Channel::meetingVoice, levels.voiceDb);
    publish(Channel::meetingRig, levels.rigSendDb);
    publish(Channel::meetingSend, levels.sendDb);
}

LevelMeterView::LevelMeterView(bool horizontal, QWidget* parent) : QWidget(parent), horizontal_(horizontal) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The track is translucent, so what lies behind the meter has to be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

QSize LevelMeterView::sizeHint() const {
    return horizontal_ ? QSize(120, 6) : QSize(6, 120);
}

bool LevelMeterView::showLevel(float level) {
    // The comparison is with the level on show, not the last one received, so a slow drift of tiny
    // steps adds up until it passes the redraw step.
    if (!meterMoves(level_, level)) return false;
    const QSizeF area = size();
    const QRectF before = meterFillRect(area, level_, horizontal_);
    const QRectF after = meterFillRect(area, level, horizontal_);
    level_ = level;
    // Only the strip between the two ends of the bar changes (plus a pixel for antialiased edges).
    QRectF strip = before.united(after);
    // A horizontal bar growing from x 60 to 72 gives a strip from 60 to 72, asked for as 59 to 73.
    // A vertical bar grows upwards, so its moving end is the top of the fill and the strip's
    // bottom is cut instead.
    if (horizontal_) {
        strip.setLeft(std::min(before.right(), after.right()));
    } else {
        strip.setBottom(std::max(before.top(), after.top()));
    }
    ++repaintRequests_;
    update(strip.toAlignedRect().adjusted(-1, -1, 1, 1));
    return true;
}

void LevelMeterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The faces fit one size only; null ones make the next paint render them.
    empty_ = QPixmap();
    full_ = QPixmap();
}

void LevelMeterView::renderFaces(double pixelRatio) {
    const QSize pixels = (QSizeF(size()) * pixelRatio).toSize();
    const QRectF bounds = rect();
    constexpr double kRadius = 2.0;
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);

    QLinearGradient gradient = horizontal_ ? QLinearGradient(bounds.topLeft(), bounds.topRight())
                                           : QLinearGradient(bounds.bottomLeft(), bounds.topLeft());
    // Paired with kMeterGradientStops by index, so that table may hold no more than five stops. A
    // colour given twice stays flat between its two stops, and the blend falls between unlike
    // neighbours.
    const QColor colours[] = {Theme::ok(), Theme::ok(), Theme::warn(), Theme::warn(), Theme::bad()};
    for (size_t i = 0; i < kMeterGradientStops.size(); ++i)
        gradient.setColorAt(kMeterGradientStops[i], colours[i]);

    for (QPixmap* face : {&empty_, &full_}) {
        *face = QPixmap(pixels);
        face->setDevicePixelRatio(pixelRatio);
        face->fill(Qt::transparent);
        QPainter p(face);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, QColor(0, 0, 0, 128)); // the track
        if (face == &full_) p.fillPath(shape, gradient);
        // The scale marks lie over the bar.
        p.setRenderHint(QPainter::Antialiasing, false);
        for (float db : kMeterMarksDb)
            p.fillRect(meterMarkRect(size(), db, horizontal_), QColor(255, 255, 255, 46));
    }
}

void LevelMeterView::paintEvent(QPaintEvent* event) {
    const double ratio = devicePixelRatioF();
    if (empty_.isNull() || empty_.devicePixelRatio() != ratio ||
        empty_.size() != (QSizeF(size()) * ratio).toSize())
        renderFaces(ratio);
    QPainter p(this);
    const QRectF dirty = event->rect();
    const QRectF lit = meterFillRect(size(), level_, horizontal_);
    // The two parts meet at the end of the bar without overlapping, so the translucent track and
    // marks are not blended twice.
    const QRectF unlit = horizontal_ ? QRectF(lit.right(), 0, width() - lit.right(), height())
                                     : QRectF(0, 0, width(), height() - lit.height());
    // Copy each part's strip from its face, in device pixels.
    auto blit = [&](const QPixmap& face, const QRectF& part) {
        const QRectF target = part.intersected(dirty);
        if (target.isEmpty()) return;
        p.drawPixmap(target, face, QRectF(target.topLeft() * ratio, target.size() * ratio));
    };
    blit(empty_, unlit);
    blit(full_, lit);
}

LevelMeter::LevelMeter(MeterFeed::Channel channel, bool horizontal, QWidget* parent, MeterFeed& feed)
    : LevelMeterView(horizontal, parent), channel_(channel) {
    feed.registerView(this, channel);
}

} // namespace fv
