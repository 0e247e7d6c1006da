/*
 * Lays the track, looper and recorder panels out in one row of fixed height and fills the
 * background behind them. The track panel alone stretches, and whether it is roomy follows from
 * the bar's own width, worked out at construction and again on each resize.
 */
#include "track/TransportBar.h"

#include "kit/Theme.h"
#include "track/LooperPanel.h"
#include "track/RecorderPanel.h"
#include "track/TrackPanel.h"

#include <QBoxLayout>
#include <QPainter>

namespace fv {
namespace {

// Qt fills it from its palette's Window colour, so it needs no paintEvent of its own.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedWidth(1);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Theme::stroke());
        setPalette(pal);
    }
};

} // namespace

TransportBar::TransportBar(AppModel& model, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TransportBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    track_ = new TrackPanel(model, this);
    looper_ = new LooperPanel(model, this);
    recorder_ = new RecorderPanel(model, this);
    row->addWidget(track_, 1);
    row->addWidget(new Divider(this));
    row->addWidget(looper_);
    row->addWidget(new Divider(this));
    row->addWidget(recorder_);
    // The first resize event comes only later, so the panel is given a state here to start from.
    track_->setRoomy(width() >= kRoomyWidth);
}

void TransportBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The limit counts as roomy: 1270 is, 1269 is not.
    track_->setRoomy(width() >= kRoomyWidth);
}

void TransportBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::panel());
    // The line over the top edge, drawn over the panels' own backgrounds' start.
    p.fillRect(QRect(0, 0, width(), 1), Theme::stroke());
}

} // namespace fv
