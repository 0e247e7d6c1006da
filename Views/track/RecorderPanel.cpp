/*
 * Shows the recorder's controls and passes clicks on to the model. The record ring never flips
 * itself: a click calls toggleRecording(), and the ring changes once refresh() sees the new
 * recording flag. Every watched field leads to the same refresh(), which derives width, enabled
 * states, tips and status from the model's present values. The DI box works both ways, so
 * refresh() takes care not to echo its own change back.
 */
#include "track/RecorderPanel.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/TextFit.h"
#include "kit/Theme.h"
#include "track/BarControls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fv {

RecordRing::RecordRing(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void RecordRing::setRecording(bool recording) {
    // refresh() also runs whenever the recorded seconds change, so an unchanged state returns here
    // without a repaint.
    if (recording == recording_) return;
    recording_ = recording;
    update();
}

bool RecordRing::hitButton(const QPoint& pos) const {
    // Only the round area takes clicks, measured from the pixel's middle to the centre at 18, 18.
    // Pixel (18, 0) is 17.5 away and counts; the corner pixel (0, 0) is about 24.7 away and does
    // not.
    return std::hypot(pos.x() + 0.5 - 18, pos.y() + 0.5 - 18) <= 18;
}

void RecordRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const QColor bad = Theme::bad();
    p.setPen(QPen(bad, 2.5));
    p.setBrush(Qt::NoBrush);
    // The pen straddles the outline, so the ellipse is inset by half its 2.5 width. The stroke's
    // outer edge then just reaches the 36 by 36 bounds without being cut off.
    p.drawEllipse(QRectF(1.25, 1.25, 33.5, 33.5));
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? bad.darker(130) : bad);
    if (recording_) {
        QPainterPath square;
        square.addRoundedRect(QRectF(11, 11, 14, 14), 3, 3);
        p.drawPath(square);
    } else {
        p.drawEllipse(QRectF(6, 6, 24, 24));
    }
}

RecorderPanel::RecorderPanel(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("RecorderPanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);

    record_ = new RecordRing(this);
    connect(record_, &QAbstractButton::clicked, this, [this] { model_.toggleRecording(); });
    row->addWidget(record_);

    auto* info = new QWidget(this);
    info->setMinimumWidth(70);
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addStretch();
    column->addWidget(new PanelTitle(LK(QStringLiteral("RECORDER")), info));
    status_ = new FitLabel(Theme::font(12, QFont::Bold), Theme::secondary(), 1.0, info);
    // A long message is cut in the middle by the panel's width rather than widening it, so that both its
    // start and its end (a folder's name) can be read; the tip holds it whole.
    status_->setElideMode(Qt::ElideMiddle);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(status_);
    column->addStretch();
    row->addWidget(info, 1);

    di_ = new QCheckBox(LK(QStringLiteral("DI")), this);
    di_->setFont(Theme::font(11));
    di_->setToolTip(Recorder::diHelp());
    // Writing the model's value brings refresh() back through the recordDI subscription; by then
    // the box already matches, so the exchange ends there.
    connect(di_, &QCheckBox::toggled, this, [this](bool on) { model_.recordDI = on; });
    row->addWidget(di_);

    folder_ = new RoundButton(30, this);
    folder_->setFace({QStringLiteral("folder"), std::nullopt, BarPaint::text, BarPaint::wash, BarPaint::none,
                      true, Recorder::folderHelp()});
    connect(folder_, &QAbstractButton::clicked, this, [this] { model_.revealRecordings(); });
    row->addWidget(folder_);

    auto watch = [&](const auto& field) { subscriptions_.push_back(field.subscribe([this] { refresh(); })); };
    watch(model_.transport.recording);
    watch(model_.transport.recordSeconds);
    watch(model_.state);
    watch(model_.recordError);
    watch(model_.advanced);
    watch(model_.recordDI);
    refresh();
}

void RecorderPanel::refresh() {
    const bool recording = model_.transport.recording();
    const bool running = model_.state().kind() == EngineState::Kind::running;
    const bool advanced = model_.advanced();
    // The advanced width makes room for the DI box, which is shown or hidden by the same flag
    // below.
    setFixedWidth(advanced ? kAdvancedWidth : kWidth);

    record_->setRecording(recording);
    record_->setEnabled(Recorder::recordEnabled(running, recording));
    const QString folder = Recorder::shownFolder(
        QDir(model_.musicFolder()).filePath(QStringLiteral("Fretvane")), QDir::homePath());
    const QString help = Recorder::recordHelp(recording, folder);
    record_->setToolTip(help);
    record_->setAccessibleName(help);

    const Recorder::Status status =
        Recorder::status(recording, model_.transport.recordSeconds(), model_.recordError());
    status_->setText(status.text);
    // Only a warning gets a tip; passing an empty string clears the tip left by an earlier one.
    status_->setToolTip(status.colour == BarPaint::warn ? status.text : QString());
    status_->setColour(barColour(status.colour));

    di_->setVisible(advanced);
    di_->setEnabled(!recording);
    if (di_->isChecked() != model_.recordDI()) {
        // Signals are blocked while the box follows the model, or toggled would write the value
        // straight back.
        const QSignalBlocker quiet(di_);
        di_->setChecked(model_.recordDI());
    }
}

} // namespace fv
