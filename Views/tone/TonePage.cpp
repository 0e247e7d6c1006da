#include "tone/TonePage.h"

#include "core/AppModel.h"
#include "kit/Knob.h"
#include "kit/TextFit.h"
#include "kit/Theme.h"
#include "rig/PedalView.h"
#include "rig/RigView.h"
#include "rig/TonePageLayout.h"
#include "tone/PageBarButton.h"
#include "tone/ToneView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fv {

namespace {

QString pageText(const char* text) {
    return QCoreApplication::translate("TonePage", text);
}

QWidget* makeRig(AppModel& model) {
    return new RigView(model);
}

} // namespace

// Qt clips the graphics effects of widgets painted straight into a transformed scene (the dimmed look of
// a switched-off pedal would show cut off), and at fractional pixel ratios too, so the rig is drawn into
// a picture of its own at a whole number of pixels per point and that picture is drawn, scaled, in its
// place. Events still reach the rig through the proxy as usual.
class RigProxy final : public QGraphicsProxyWidget {
public:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        QWidget* rig = widget();
        if (!rig) return;
        QRect exposed = (option->exposedRect & rect()).toAlignedRect();
        if (exposed.isEmpty()) return;
        // Pixels per point where the picture lands: the item's scale times the screen's ratio.
        const double landing = painter->deviceTransform().m11();
        const int ratio = std::max(2, int(std::ceil(landing - 1e-6)));
        const QSize pixels = rig->size() * ratio;
        if (picture_.size() != pixels) {
            picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            picture_.setDevicePixelRatio(ratio);
            exposed = rig->rect();
        }
        {
            QPainter clear(&picture_);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            clear.fillRect(exposed, Qt::transparent);
        }
        rig->render(&picture_, exposed.topLeft(), QRegion(exposed), QWidget::DrawChildren);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRectF(exposed), picture_,
                           QRectF(exposed.topLeft() * ratio, exposed.size() * ratio));
        painter->restore();
    }

private:
    QImage picture_;
};

RigArea::RigArea(QWidget* rig, QWidget* parent) : QGraphicsView(parent), rig_(rig) {
    setObjectName(QStringLiteral("RigArea"));
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll position stays where the player left it: showing or resizing the view doesn't recentre it.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setBackgroundBrush(Theme::background());

    host_ = new QWidget;
    host_->setObjectName(QStringLiteral("RigHost"));
    host_->setAttribute(Qt::WA_TranslucentBackground);
    auto* padding = new QVBoxLayout(host_);
    padding->setContentsMargins(20, 16, 20, 16);
    padding->setSpacing(0);
    padding->addWidget(rig_);
    padding->setSizeConstraint(QLayout::SetFixedSize);

    auto* scene = new QGraphicsScene(this);
    scene->setBackgroundBrush(Theme::background());
    proxy_ = new RigProxy;
    proxy_->setWidget(host_);
    scene->addItem(proxy_);
    setScene(scene);
    host_->installEventFilter(this);
    relayout();
}

RigArea::~RigArea() {
    host_->removeEventFilter(this);
}

QRectF RigArea::rigFrame() const {
    return {proxy_->pos(), QSizeF(rigSize_) * scale_};
}

void RigArea::relayout() {
    rigSize_ = host_->sizeHint();
    const QSize area = maximumViewportSize();
    scale_ = rigScale(area.width(), area.height(), rigSize_.width(), rigSize_.height());
    // Shrunk far enough, the knobs' labels keep a size that lands legibly on screen.
    const double floor = legibleLabelSize(scale_);
    for (Knob* knob : rig_->findChildren<Knob*>())
        knob->setMinimumLabelSize(floor);
    // Pedal faces are plain widgets to the meta-object system: told apart by their C++ type.
    for (QWidget* child : rig_->findChildren<QWidget*>())
        if (auto* pedal = dynamic_cast<PedalView*>(child)) pedal->setLabelFloor(floor);
    const QSizeF scaled = QSizeF(rigSize_) * scale_;
    // A scroll bar that has to show takes its room from the other direction.
    const bool scrollsDown = scaled.height() > area.height() + 0.5;
    const bool scrollsAcross = scaled.width() > area.width() + 0.5;
    const double roomWidth = area.width() - (scrollsDown ? verticalScrollBar()->sizeHint().width() : 0);
    const double roomHeight =
        area.height() - (scrollsAcross ? horizontalScrollBar()->sizeHint().height() : 0);
    const double frameWidth = std::max(roomWidth, std::ceil(scaled.width()));
    const double frameHeight = std::max(roomHeight, std::ceil(scaled.height()));
    proxy_->resize(rigSize_);
    proxy_->setScale(scale_);
    proxy_->setPos(std::floor((frameWidth - scaled.width()) / 2.0), 0);
    setSceneRect(0, 0, frameWidth, frameHeight);
}

void RigArea::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    relayout();
}

bool RigArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::LayoutRequest) relayout();
    return QGraphicsView::eventFilter(watched, event);
}

TonePage::TonePage(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    faceWatch_ = model.showsFullRig.subscribe([this] { showFace(); });
    showFace();
}

QString TonePage::rigBarName() const {
    return presetName_ ? presetName_->text() : QString();
}

void TonePage::showFace() {
    const bool rig = model_.showsFullRig();
    if (face_ && rig == showsRig_) return;
    showsRig_ = rig;
    // The old face may be the one whose button asked for the switch: it goes once its click is over.
    if (face_) {
        face_->hide();
        layout()->removeWidget(face_);
        face_->deleteLater();
    }
    barWatches_.clear();
    toneView_ = nullptr;
    rigArea_ = nullptr;
    presetName_ = nullptr;
    pedals_ = nullptr;
    if (rig) {
        face_ = makeRigFace();
    } else {
        toneView_ = new ToneView(model_, true, this);
        face_ = toneView_;
    }
    layout()->addWidget(face_);
    face_->show();
}

QWidget* TonePage::makeRigFace() {
    auto* face = new QWidget(this);
    face->setObjectName(QStringLiteral("RigFace"));
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(face);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setFixedHeight(kBarHeight);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Theme::panel());
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(10);
    auto* back = new PageBarButton(
        pageText("Presets"), QStringLiteral("chevron.left"),
        pageText("Back to the presets and the main knobs"), [this] { model_.showsFullRig = false; }, bar);
    back->setObjectName(QStringLiteral("presets"));
    row->addWidget(back);
    presetName_ = new FitLabel(Theme::font(15, QFont::Bold), Theme::text(), 1.0, bar);
    presetName_->setObjectName(QStringLiteral("presetName"));
    row->addWidget(presetName_, 1);
    row->addSpacing(8);
    pedals_ = new PageBarButton(
        QString(), QString(), QString(), [this] { model_.showsAllPedals = !model_.showsAllPedals(); }, bar);
    pedals_->setObjectName(QStringLiteral("pedals"));
    row->addWidget(pedals_);
    column->addWidget(bar);

    rigArea_ = new RigArea(makeRig(model_), face);
    column->addWidget(rigArea_, 1);

    auto watch = [this](const auto& field) {
        barWatches_.push_back(field.subscribe([this] { refreshRigBar(); }));
    };
    watch(model_.presets);
    watch(model_.currentPresetID);
    watch(model_.showsAllPedals);
    refreshRigBar();
    return face;
}

void TonePage::refreshRigBar() {
    if (!presetName_ || !pedals_) return;
    presetName_->setText(currentPresetName(findCurrentPreset(model_.presets(), model_.currentPresetID())));
    const PedalsButton button = PedalsButton::forShowingAll(model_.showsAllPedals());
    pedals_->setContent(button.title, button.symbol, button.help);
}

} // namespace fv
