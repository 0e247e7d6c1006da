/*
 * Shows sound levels as bars. A `LevelMeter` registers with a feed for one channel; `publish`
 * turns a decibel value into a level once and passes it to that channel's views, and `showLevel`
 * stores it and asks for a repaint of the part that changed. Painting reads only the stored level
 * and uses the same fill rectangle as `showLevel`, so the two must stay in step. Nothing is
 * locked, so publishing belongs on the GUI thread.
 */
#include "LevelMeter.h"

#include "ControlMath.h"
#include "Theme.h"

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
    // Views don't sign off when they go away; their entries read as null and are cleared out here,
    // and `publish` skips them until then.
    std::erase_if(entries_, [](const Entry& e) { return e.view.isNull(); });
    entries_.push_back({channel, view});
}

void MeterFeed::publish(Channel channel, float db) {
    if (entries_.empty()) return;
    const float level = meterLevel(db);
    for (const Entry& e : entries_)
        if (e.channel == channel && e.view) e.view->showLevel(level);
}

LevelMeterView::LevelMeterView(bool horizontal, QWidget* parent) : QWidget(parent), horizontal_(horizontal) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The corners outside the rounded shape are left unpainted, so the parent has to show through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

QSize LevelMeterView::sizeHint() const {
    return horizontal_ ? QSize(120, 6) : QSize(6, 120);
}

bool LevelMeterView::showLevel(float level) {
    // On a refusal level_ keeps the last drawn value, so small steps are measured against what is
    // on screen and can add up to a move.
    if (!meterMoves(level_, level)) return false;
    const QSizeF area = size();
    const QRectF before = meterFillRect(area, level_, horizontal_);
    const QRectF after = meterFillRect(area, level, horizontal_);
    level_ = level;
    // Only the strip between the two ends of the bar changes (plus a pixel for antialiased edges).
    QRectF strip = before.united(after);
    if (horizontal_) {
        // If the bar's end moves from x = 60 to x = 80, the strip starts at 60 and the bar's
        // steady part isn't repainted.
        strip.setLeft(std::min(before.right(), after.right()));
    } else {
        // The upright bar grows towards smaller y: with tops at 70 and 40 the strip runs from 40
        // to 70.
        strip.setBottom(std::max(before.top(), after.top()));
    }
    ++repaintRequests_;
    update(strip.toAlignedRect().adjusted(-1, -1, 1, 1));
    return true;
}

void LevelMeterView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QSizeF area = size();
    constexpr double kRadius = 2.0;

    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);
    p.fillPath(shape, QColor(0, 0, 0, 128));

    const QRectF lit = meterFillRect(area, level_, horizontal_);
    if (lit.width() > 0.0 && lit.height() > 0.0) {
        // The gradient spans the whole track and the lit part only clips it, so a colour belongs
        // to a place on the scale and doesn't shift with the level.
        QLinearGradient gradient = horizontal_ ? QLinearGradient(bounds.topLeft(), bounds.topRight())
                                               : QLinearGradient(bounds.bottomLeft(), bounds.topLeft());
        const QColor colours[] = {Theme::ok(), Theme::ok(), Theme::warn(), Theme::warn(), Theme::bad()};
        // Stops and colours are paired by index, so there can't be more stops than the five
        // colours.
        for (size_t i = 0; i < kMeterGradientStops.size(); ++i)
            gradient.setColorAt(kMeterGradientStops[i], colours[i]);
        p.save();
        p.setClipRect(lit);
        p.fillPath(shape, gradient);
        p.restore();
    }

    // Without antialiasing the marks keep sharp edges; they are drawn last so that they stay
    // visible over the lit bar.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (float db : kMeterMarksDb)
        p.fillRect(meterMarkRect(area, db, horizontal_), QColor(255, 255, 255, 46));
}

LevelMeter::LevelMeter(MeterFeed::Channel channel, bool horizontal, QWidget* parent, MeterFeed& feed)
    : LevelMeterView(horizontal, parent), channel_(channel) {
    feed.registerView(this, channel);
}

} // namespace fv
