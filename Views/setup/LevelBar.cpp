/*
 * Paints a level as a capsule. setDb stores the reading and asks for a repaint; paintEvent then
 * has SetupGuide turn it into a fraction of the width and a tone.
 */
#include "setup/LevelBar.h"

#include "kit/Theme.h"
#include "kit/ToneColor.h"
#include "setup/SetupGuide.h"

#include <QPainter>
#include <QPainterPath>

namespace fv {

LevelBar::LevelBar(bool target, QWidget* parent) : QWidget(parent), target_(target) {
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LevelBar::setDb(float db) {
    // An unchanged reading costs no repaint.
    if (db == db_) return;
    db_ = db;
    update();
}

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const double radius = r.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(r, radius, radius);
    // The clip keeps the square-cornered target zone and a very short fill within the rounded
    // ends.
    p.setClipPath(capsule);
    p.fillPath(capsule, QColor(0, 0, 0, 115));
    if (target_)
        p.fillRect(
            QRectF(r.width() * SetupGuide::kTargetStart, 0, r.width() * SetupGuide::kTargetWidth, r.height()),
            Theme::withOpacity(Theme::ok(), 0.22));
    const SetupGuide::BarFill fill = SetupGuide::barFill(db_);
    const double width = std::max(0.0, fill.fraction * r.width());
    if (width <= 0) return;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, width, r.height()), radius, radius);
    p.fillPath(bar, toneColor(fill.tone));
}

} // namespace fv
