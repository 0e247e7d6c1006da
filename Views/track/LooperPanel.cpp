/*
 * Builds a fixed-width row of looper controls and keeps it in step with the model. The constructor
 * lays out the widgets once and subscribes one refresh() to six transport fields; refresh() then
 * redraws state, progress, time and button faces from a single snapshot. A click only sends a
 * command to the model, so a button's look changes when the transport fields report back. The
 * level knob is bound straight to its parameter and takes no part in refresh().
 */
#include "track/LooperPanel.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/Knob.h"
#include "kit/MIDILearnable.h"
#include "kit/Theme.h"
#include "track/BarControls.h"

#include <QBoxLayout>
#include <QLabel>

namespace fv {

LooperPanel::LooperPanel(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("LooperPanel"));
    setFixedWidth(kWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);

    auto* info = new QWidget(this);
    info->setFixedWidth(96);
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addStretch();
    column->addWidget(new PanelTitle(LK(QStringLiteral("LOOPER")), info));
    state_ = new QLabel(info);
    state_->setFont(Theme::font(12, Theme::kHeavy));
    column->addWidget(state_);
    progress_ = new ProgressTrack(info);
    column->addWidget(progress_);
    time_ = new QLabel(info);
    time_->setFont(Theme::font(11, Theme::kSemibold));
    QPalette pal = time_->palette();
    pal.setColor(QPalette::WindowText, Theme::secondary());
    time_->setPalette(pal);
    column->addWidget(time_);
    column->addStretch();
    row->addWidget(info);

    // The helper is used only while the constructor runs, so it may capture by reference. The
    // click handler outlives it and therefore holds its own copy of the command. Buttons come out
    // without a face, which refresh() supplies.
    auto button = [&](double size, int32_t command, MIDIAction action) {
        auto* b = new RoundButton(size, this);
        connect(b, &QAbstractButton::clicked, this, [this, command] { model_.looperCommand(command); });
        new MIDILearnable(model_, MIDITarget::action(action), b);
        row->addWidget(b);
        return b;
    };
    main_ = button(38, Looper::kMain, MIDIAction::looperRecord);
    stop_ = button(28, Looper::kStop, MIDIAction::looperStop);
    undo_ = button(28, Looper::kUndo, MIDIAction::looperUndo);
    clear_ = button(28, Looper::kClear, MIDIAction::looperClear);
    row->addStretch();
    Knob::Style style;
    style.label = LK(QStringLiteral("Level"));
    style.size = 28;
    style.tint = Theme::accent();
    style.labelColor = Theme::secondary();
    style.labelSize = 11;
    level_ = new Knob(bindParam(model_, VN_PARAM_LOOPER_LEVEL), style, this);
    row->addWidget(level_);

    const TransportModel& t = model_.transport;
    // The callbacks ignore which field changed, because refresh() reads everything again. Their
    // subscriptions are kept in a member so that they last beyond the constructor.
    auto watch = [&](const auto& field) { subscriptions_.push_back(field.subscribe([this] { refresh(); })); };
    watch(t.looperState);
    watch(t.looperPosition);
    watch(t.looperLength);
    watch(t.looperMax);
    watch(t.canUndo);
    watch(t.canRedo);
    refresh();
}

void LooperPanel::refresh() {
    // One set of facts feeds every widget below, so the text, bar and buttons agree with each
    // other.
    const Looper::Facts f = Looper::facts(model_);
    const QColor colour = barColour(Looper::stateColour(f.state));
    state_->setText(Looper::stateText(f.state));
    QPalette pal = state_->palette();
    pal.setColor(QPalette::WindowText, colour);
    state_->setPalette(pal);
    progress_->setProgress(Looper::progress(f), colour);
    time_->setText(Looper::timeText(f));
    main_->setFace(Looper::mainButton(f.state));
    stop_->setFace(Looper::stopButton(f.state));
    undo_->setFace(Looper::undoButton(f));
    clear_->setFace(Looper::clearButton(f.state));
}

} // namespace fv
