/*
 * Builds the Meeting Mode panel and the dialog that holds it. MeetingView creates its widgets once
 * in build(); after that every change goes one way: a control calls the model, a watched field of
 * the model changes, and refresh() computes facts_ and shown_ anew and writes them into the
 * widgets. Button handlers read facts_ and shown_ at the moment of the click, so those two must
 * match what is on screen. MeetingSheet opens and closes by following the model's showMeeting
 * flag, and rescans the devices when it is shown.
 */
#include "meeting/MeetingView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/FlowLayout.h"
#include "kit/Icons.h"
#include "kit/LevelMeter.h"
#include "kit/Theme.h"
#include "kit/ToggleSwitch.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

// The width of the contents without the inset on either side: the view is fixed at 430 + 2 * 16 =
// 462.
constexpr int kColumn = 430;
constexpr int kInset = 16;

QColor tint(MeetingTint t) {
    switch (t) {
    case MeetingTint::ok:
        return Theme::ok();
    case MeetingTint::secondary:
        return Theme::secondary();
    case MeetingTint::warn:
        return Theme::warn();
    case MeetingTint::bad:
        return Theme::bad();
    }
    // Reached only by a value outside the enum's cases.
    return Theme::secondary();
}

void setColour(QWidget* widget, const QColor& colour) {
    // Changes a copy of the palette, so the widget's other colour roles stay as they are.
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    widget->setPalette(pal);
}

// Device names and the model's messages are shown as they are, never as markup.
QLabel* plainLabel(double points, QFont::Weight weight, const QColor& colour, QWidget* parent,
                   bool wraps = true) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    label->setFont(Theme::font(points, weight));
    setColour(label, colour);
    return label;
}

// A section title: small heavy capitals spaced apart.
QLabel* sectionTitle(const QString& text, QWidget* parent) {
    // The capitals come from the caller's string; only the size, weight and spacing are set here.
    // It doesn't wrap, so a title keeps to one line.
    QLabel* label = plainLabel(11, Theme::kHeavy, Theme::secondary(), parent, false);
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    label->setFont(f);
    label->setText(text);
    return label;
}

QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(Theme::font(11, Theme::kSemibold));
    // In a dialog a push button is an auto-default one unless told otherwise, and Enter would then
    // press the focused small button instead of the default one.
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// A symbol of the set in one colour, `points` square.
class SymbolView final : public QWidget {
public:
    SymbolView(double points, int width, QWidget* parent) : QWidget(parent), points_(points) {
        // One pixel of room above and below: a symbol of 18 points gets a height of 20 and is
        // painted from y = 1.
        setFixedSize(width, static_cast<int>(std::ceil(points)) + 2);
    }
    // Sets what is drawn and has nothing to do with QWidget::show, which this name hides;
    // visibility is left to the parent. Equal values return early, as refresh() calls this on
    // every change of the model.
    void show(const QString& name, const QColor& colour) {
        if (name == name_ && colour == colour_) return;
        name_ = name;
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Icons::paint(p, name_, QRectF((width() - points_) / 2.0, 1, points_, points_), colour_);
    }

private:
    double points_;
    QString name_;
    QColor colour_;
};

// One hair line across the column.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::stroke()); }
};

// The numbered badge of a step: black figure on an accent circle.
class Badge final : public QWidget {
public:
    Badge(int number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(17, 17); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accent());
        p.drawEllipse(QRectF(rect()));
        p.setPen(Qt::black);
        p.setFont(Theme::font(11, Theme::kHeavy));
        // QLocale writes the figure in the digits of the default locale.
        p.drawText(rect(), Qt::AlignCenter, QLocale().toString(number_));
    }

private:
    int number_;
};

// A rounded box behind its children: the steps in the accent, the command on black.
class Box final : public QWidget {
public:
    Box(QColor fill, QColor line, double radius, QWidget* parent)
        : QWidget(parent), fill_(fill), line_(line), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel so that the one-pixel line isn't cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(fill_);
        // A fully transparent line colour means no outline at all.
        p.setPen(line_.alpha() ? QPen(line_, 1) : Qt::NoPen);
        p.drawRoundedRect(r, radius_, radius_);
    }

private:
    QColor fill_, line_;
    double radius_;
};

// The voice's mute button: the microphone, crossed out on red while muted.
class MuteButton final : public QAbstractButton {
public:
    // Not checkable: a click only reports itself, and the look changes when refresh() passes in
    // the model's state through show().
    explicit MuteButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(24, 20);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    void show(bool muted, const QString& symbol) {
        muted_ = muted;
        symbol_ = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(muted_ ? Theme::bad() : QColor(255, 255, 255, 20));
        p.drawRoundedRect(QRectF(rect()), 5, 5);
        // The symbol is 12 square in a button of 24 by 20, so it starts at x 6 and y 4.
        Icons::paint(p, symbol_, QRectF((width() - 12) / 2.0, (height() - 12) / 2.0, 12, 12),
                     muted_ ? QColor(Qt::black) : Theme::text());
    }

private:
    bool muted_ = false;
    QString symbol_;
};

} // namespace

// A symbol before a wrapping sentence, both in one colour.
class SymbolLabel final : public QWidget {
public:
    SymbolLabel(double points, QFont::Weight weight, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        symbol_ = new SymbolView(points, static_cast<int>(points) + 2, this);
        text_ = plainLabel(points, weight, Theme::text(), this);
        text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Aligned to the top, so that the symbol stays beside the first line when the sentence
        // wraps.
        row->addWidget(symbol_, 0, Qt::AlignTop);
        row->addWidget(text_, 1);
    }
    void show(const QString& symbol, const QString& text, const QColor& colour) {
        symbol_->show(symbol, colour);
        text_->setText(text);
        setColour(text_, colour);
    }
    QString text() const { return text_->text(); }

private:
    SymbolView* symbol_;
    QLabel* text_;
};

// A horizontal level slider in the kit's look: a thin slot lit in the accent up to a round knob. It
// reports every move by the player with the unrounded position in dB; what is stored is the model's.
class LevelSlider final : public QWidget {
public:
    // The callback must not be empty: moveTo calls it without a test, and calling an empty
    // std::function throws.
    LevelSlider(const QString& name, std::function<void(double)> moved, QWidget* parent)
        : QWidget(parent), moved_(std::move(moved)) {
        setFixedHeight(18);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name);
    }
    static constexpr double kLowest = -24, kHighest = 12;

    double value() const { return value_; }
    void show(double db) {
        // During a drag the hand leads: a refresh set off by the slider's own callback must not
        // pull the knob to the value the model holds.
        if (dragging_ || db == value_) return;
        value_ = db;
        update();
    }
    // Moves as a drag to `db` would, for tests and the keyboard.
    void moveTo(double db) {
        // Clamped before it is kept or reported, so no caller needs to check the range. The
        // callback runs last, when value_ is already the new one, since it may lead back into
        // show().
        value_ = std::clamp(db, kLowest, kHighest);
        update();
        moved_(value_);
    }
    // The knob's centre runs from 7 to width - 7. At a width of 374 that is 360 pixels for 36 dB,
    // so 0 dB lies at 7 + 360 * 24 / 36 = 247.
    double xOf(double db) const {
        const double span = width() - 2 * kKnob;
        return kKnob + span * (db - kLowest) / (kHighest - kLowest);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double mid = height() / 2.0;
        const QRectF slot(kKnob, mid - 2, width() - 2 * kKnob, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::grey(1.0, 0.14));
        p.drawRoundedRect(slot, 2, 2);
        const double x = xOf(value_);
        p.setBrush(isEnabled() ? Theme::accent() : Theme::secondary());
        // The lit part ends under the knob's centre, and at the lowest value it has no width.
        p.drawRoundedRect(QRectF(slot.left(), slot.top(), x - slot.left(), slot.height()), 2, 2);
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(0, 0, 0, 60), 0.5));
        p.drawEllipse(QPointF(x, mid), kKnob, kKnob);
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.6), 2));
            p.drawEllipse(QPointF(x, mid), kKnob + 2, kKnob + 2);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        dragging_ = true;
        // The knob jumps to the pointer on the press itself, without waiting for a move.
        follow(e->position().x());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (dragging_) follow(e->position().x());
    }
    // From here show() works again. The knob keeps the dragged position until the next refresh
    // brings a different value.
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }
    void keyPressEvent(QKeyEvent* e) override {
        // Each key press moves by 1 dB, and moveTo stops it at the ends. Other keys go to QWidget,
        // which leaves them to the parent, so Enter and Escape still reach the dialog.
        if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Down)
            moveTo(value_ - 1);
        else if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Up)
            moveTo(value_ + 1);
        else
            QWidget::keyPressEvent(e);
    }

private:
    static constexpr double kKnob = 7;
    void follow(double x) {
        // The inverse of xOf: at a width of 374, x = 247 gives -24 + 240 / 360 * 36 = 0 dB. The
        // floor of 1 avoids dividing by zero in a very narrow slider, and a pointer beyond the
        // ends is clamped in moveTo.
        const double span = std::max(1.0, width() - 2 * kKnob);
        moveTo(kLowest + (x - kKnob) / span * (kHighest - kLowest));
    }

    std::function<void(double)> moved_;
    double value_ = 0;
    bool dragging_ = false;
};

MeetingView::MeetingView(AppModel& model, QWidget* parent, Now now)
    : QWidget(parent), model_(model), now_(std::move(now)) {
    setObjectName(QStringLiteral("MeetingView"));
    // A caller may pass its own clock; without one the clock of CopiedText is used, so that its
    // times can be compared.
    if (!now_) now_ = [] { return CopiedText::Clock::now(); };
    setFixedWidth(kColumn + 2 * kInset);
    copiedTimer_.setSingleShot(true);
    connect(&copiedTimer_, &QTimer::timeout, this, [this] { refreshCopyLabels(); });
    // Must come before the subscriptions and the first refresh(), which writes to the widgets made
    // here.
    build();

    // One handler serves every field: refresh() works everything out again, so it doesn't matter
    // which field changed or in what order. A new field that the panel's facts depend on needs a
    // line here, or the panel keeps showing the old state.
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    watch(model.state);
    watch(model.status);
    watch(model.devices);
    watch(model.config);
    watch(model.meetingMode);
    watch(model.meetingDeviceUID);
    watch(model.meetingMicUID);
    watch(model.meetingMicChannel);
    watch(model.meetingVoiceDb);
    watch(model.meetingRigDb);
    watch(model.meetingVoiceMuted);
    watch(model.meetingError);
    watch(model.meetingDeviceCreating);
    watch(model.soundServerAnswer);
    refresh();
}

// Makes all sections at once, both set-up and guidance, with the fixed texts filled in. What
// depends on the model stays empty until refresh(), which also decides which sections are visible.
void MeetingView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(14);

    // Header: the symbol, the title over the subtitle, the switch.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new SymbolView(18, 26, this);
    // refresh() casts this member back to SymbolView without a check, so nothing of another type
    // may be stored in it.
    icon_ = icon;
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    QLabel* title = plainLabel(15, QFont::Bold, Theme::text(), this, false);
    title->setText(LK(QStringLiteral("Meeting Mode")));
    QLabel* subtitle = plainLabel(11, Theme::kSemibold, Theme::secondary(), this);
    subtitle->setText(LK(QStringLiteral(
        "Your voice and your guitar, as one microphone for Zoom, Teams, Discord or a call in the browser.")));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    switch_ = new ToggleSwitch(this);
    switch_->setObjectName(QStringLiteral("MeetingSwitch"));
    switch_->setAccessibleName(LK(QStringLiteral("Meeting Mode")));
    // clicked comes from the user alone, while toggled would also follow the setChecked in
    // refresh().
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        model_.setMeetingMode(on);
        refresh(); // the model may have kept it off
    });
    header->addWidget(switch_, 0, Qt::AlignTop);
    column->addLayout(header);

    // The set-up sections, while a send device exists.
    setup_ = new QWidget(this);
    auto* setup = new QVBoxLayout(setup_);
    setup->setContentsMargins(0, 0, 0, 0);
    setup->setSpacing(14);
    status_ = new SymbolLabel(11, Theme::kSemibold, setup_);
    status_->setObjectName(QStringLiteral("MeetingStatus"));
    setup->addWidget(status_);

    steps_ = new Box(Theme::withOpacity(Theme::accent(), 0.10), Theme::withOpacity(Theme::accent(), 0.35), 9,
                     setup_);
    steps_->setObjectName(QStringLiteral("MeetingSteps"));
    auto* steps = new QVBoxLayout(steps_);
    steps->setContentsMargins(12, 12, 12, 12);
    steps->setSpacing(9);
    // Puts a badge before the step's content. The row has no parent yet; the addLayout that
    // receives it takes it over.
    auto step = [&](int number, QWidget* content) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new Badge(number, steps_), 0, Qt::AlignTop);
        row->addWidget(content, 1);
        return row;
    };
    auto* first = new QWidget(steps_);
    auto* firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(8);
    stepOne_ = plainLabel(12, Theme::kSemibold, Theme::text(), first);
    stepOne_->setObjectName(QStringLiteral("MeetingStepOne"));
    copyName_ = smallButton(LK(QStringLiteral("Copy Name")), first);
    copyName_->setObjectName(QStringLiteral("MeetingCopyName"));
    copyName_->setToolTip(
        LK(QStringLiteral("Copies the device's name, to find it in the meeting app's microphone list")));
    // Reads shown_ at the click, so the name copied is the one from the latest refresh.
    connect(copyName_, &QPushButton::clicked, this, [this] { copy(shown_.stepOneCopy); });
    firstRow->addWidget(stepOne_, 1);
    firstRow->addSpacing(4);
    firstRow->addWidget(copyName_, 0, Qt::AlignTop);
    steps->addLayout(step(1, first));
    QLabel* two = plainLabel(12, Theme::kSemibold, Theme::text(), steps_);
    two->setText(
        LK(QStringLiteral("Wear headphones, so the call isn't picked up again by your microphone.")));
    steps->addLayout(step(2, two));
    QLabel* three = plainLabel(12, Theme::kSemibold, Theme::text(), steps_);
    three->setText(LK(QStringLiteral(
        "Turn off the app's noise suppression, or it will take the guitar for noise: Original sound "
        "for musicians in Zoom, High fidelity music mode in Teams, Noise Suppression off in "
        "Discord.")));
    steps->addLayout(step(3, three));
    setup->addWidget(steps_);
    setup->addWidget(new Divider(setup_));

    // Routing.
    auto* routing = new QVBoxLayout;
    routing->setSpacing(8);
    // A widget rather than a bare layout, so that the title and the picker can be hidden together.
    sendRow_ = new QWidget(setup_);
    auto* sendRow = new QHBoxLayout(sendRow_);
    sendRow->setContentsMargins(0, 0, 0, 0);
    sendRow->addWidget(sectionTitle(LK(QStringLiteral("SEND TO")), sendRow_));
    sendRow->addStretch(1);
    sendPicker_ = new QComboBox(sendRow_);
    sendPicker_->setObjectName(QStringLiteral("MeetingSendPicker"));
    sendPicker_->setAccessibleName(LK(QStringLiteral("Send to")));
    sendPicker_->setMaximumWidth(240);
    sendPicker_->setFont(Theme::font(11));
    // activated is sent for a choice by the user, not for a setCurrentIndex from the code. The
    // item's data is the device's uid, put there by fill().
    connect(sendPicker_, &QComboBox::activated, this,
            [this](int index) { model_.chooseMeetingDevice(sendPicker_->itemData(index).toString()); });
    sendRow->addWidget(sendPicker_);
    routing->addWidget(sendRow_);

    auto* voiceRow = new QHBoxLayout;
    voiceRow->addWidget(sectionTitle(LK(QStringLiteral("VOICE FROM")), setup_));
    voiceRow->addStretch(1);
    micPicker_ = new QComboBox(setup_);
    micPicker_->setObjectName(QStringLiteral("MeetingMicPicker"));
    micPicker_->setAccessibleName(LK(QStringLiteral("Voice from")));
    micPicker_->setMaximumWidth(190);
    micPicker_->setFont(Theme::font(11));
    // A newly picked microphone starts on its first channel.
    connect(micPicker_, &QComboBox::activated, this,
            [this](int index) { model_.chooseMeetingMic(micPicker_->itemData(index).toString(), 0); });
    channelPicker_ = new QComboBox(setup_);
    channelPicker_->setObjectName(QStringLiteral("MeetingChannelPicker"));
    channelPicker_->setAccessibleName(LK(QStringLiteral("Channel")));
    channelPicker_->setMaximumWidth(110);
    channelPicker_->setFont(Theme::font(11));
    // The index is the channel's number, counted from 0. The microphone stays the same, so its uid
    // is taken from the last facts; without a microphone the choice is ignored.
    connect(channelPicker_, &QComboBox::activated, this, [this](int index) {
        if (facts_.mic) model_.chooseMeetingMic(facts_.mic->uid, index);
    });
    // Takes the place of the two pickers in the row: refresh() shows either this or the microphone
    // picker.
    noMic_ = plainLabel(11, Theme::kSemibold, Theme::warn(), setup_, false);
    noMic_->setText(LK(QStringLiteral("No microphone found: only the guitar is sent.")));
    voiceRow->addWidget(micPicker_);
    voiceRow->addWidget(channelPicker_);
    voiceRow->addWidget(noMic_);
    routing->addLayout(voiceRow);
    setup->addLayout(routing);

    // Levels, dimmed while Meeting Mode is off and usable all the same.
    levels_ = new QWidget(setup_);
    levels_->setObjectName(QStringLiteral("MeetingLevels"));
    // The widget owns the effect. refresh() fetches it back with an unchecked cast, so it must
    // stay a QGraphicsOpacityEffect.
    levels_->setGraphicsEffect(new QGraphicsOpacityEffect(levels_));
    auto* levels = new QVBoxLayout(levels_);
    levels->setContentsMargins(0, 0, 0, 0);
    levels->setSpacing(10);
    // Builds one level block: title, value and an optional button in a row, then the slider, then
    // the meter. value and slider are references, so the new widgets end up in the members the
    // caller names.
    auto level = [&](const QString& name, MeterFeed::Channel meter, QLabel*& value, LevelSlider*& slider,
                     MeetingLevel which, QWidget* extra) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(4);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(sectionTitle(name, levels_));
        row->addStretch(1);
        value = plainLabel(11, QFont::Bold, Theme::secondary(), levels_, false);
        row->addWidget(value);
        if (extra) row->addWidget(extra);
        stack->addLayout(row);
        // which is captured by value because the slider calls back long after this helper has
        // returned.
        slider = new LevelSlider(
            name, [this, which](double db) { setMeetingLevel(model_, which, db); }, levels_);
        stack->addWidget(slider);
        auto* bar = new LevelMeter(meter, true, levels_);
        bar->setFixedHeight(5);
        stack->addWidget(bar);
        levels->addLayout(stack);
    };
    // Made ahead of the voice block because the helper places it in that block's row.
    auto* mute = new MuteButton(levels_);
    mute->setObjectName(QStringLiteral("MeetingMute"));
    mute_ = mute;
    connect(mute_, &QAbstractButton::clicked, this, [this] { toggleMeetingVoiceMute(model_); });
    level(LK(QStringLiteral("VOICE")), MeterFeed::Channel::meetingVoice, voiceValue_, voiceSlider_,
          MeetingLevel::voice, mute_);
    level(LK(QStringLiteral("GUITAR AND RIG")), MeterFeed::Channel::meetingRig, rigValue_, rigSlider_,
          MeetingLevel::rig, nullptr);
    // Named only here because the pointers are set by the two calls above.
    voiceSlider_->setObjectName(QStringLiteral("MeetingVoiceSlider"));
    voiceValue_->setObjectName(QStringLiteral("MeetingVoiceValue"));
    rigSlider_->setObjectName(QStringLiteral("MeetingRigSlider"));
    auto* send = new QHBoxLayout;
    send->setSpacing(10);
    send->addWidget(sectionTitle(LK(QStringLiteral("TO THE CALL")), levels_));
    auto* sendMeter = new LevelMeter(MeterFeed::Channel::meetingSend, true, levels_);
    sendMeter->setFixedHeight(7);
    send->addWidget(sendMeter, 1);
    test_ = smallButton(LK(QStringLiteral("Test Routing")), levels_);
    test_->setObjectName(QStringLiteral("MeetingTest"));
    test_->setToolTip(
        LK(QStringLiteral("Plays two short notes into the call, and quietly to you. If the meeting "
                          "app's microphone level moves, it is hearing Fretvane.")));
    connect(test_, &QPushButton::clicked, this, [this] { testMeetingRouting(model_); });
    send->addWidget(test_);
    levels->addLayout(send);
    QLabel* note = plainLabel(11, Theme::kSemibold, Theme::secondary(), levels_);
    note->setText(LK(QStringLiteral("The looper, backing track and metronome go to the call with the guitar. "
                                    "Computer audio doesn't, so nobody on the call hears themselves back.")));
    levels->addWidget(note);
    setup->addWidget(levels_);
    column->addWidget(setup_);

    // The guidance, while no send device exists.
    guidance_ = new QWidget(this);
    guidance_->setObjectName(QStringLiteral("MeetingGuidance"));
    auto* guidance = new QVBoxLayout(guidance_);
    guidance->setContentsMargins(0, 0, 0, 0);
    guidance->setSpacing(10);
    // Held by no member: its text and colour don't change, and it is hidden along with the
    // guidance.
    auto* missing = new SymbolLabel(12, QFont::Bold, guidance_);
    missing->show(QStringLiteral("exclamationmark.triangle.fill"),
                  LK(QStringLiteral("No virtual audio device found")), Theme::warn());
    guidance->addWidget(missing);
    explanation_ = plainLabel(12, Theme::kSemibold, Theme::text(), guidance_);
    guidance->addWidget(explanation_);
    // Has no title yet; refresh() sets its text, tooltip, visibility and whether it can be
    // pressed.
    create_ = new QPushButton(guidance_);
    create_->setObjectName(QStringLiteral("MeetingCreate"));
    create_->setAutoDefault(false);
    connect(create_, &QPushButton::clicked, this, [this] { model_.createMeetingDevice(); });
    guidance->addWidget(create_, 0, Qt::AlignLeft);
    auto* leadRow = new QHBoxLayout;
    leadRow->setSpacing(8);
    commandLead_ = plainLabel(11, Theme::kSemibold, Theme::secondary(), guidance_, false);
    leadRow->addWidget(commandLead_);
    leadRow->addStretch(1);
    copyCommand_ = smallButton(LK(QStringLiteral("Copy")), guidance_);
    copyCommand_->setObjectName(QStringLiteral("MeetingCopyCommand"));
    connect(copyCommand_, &QPushButton::clicked, this, [this] {
        // The guidance may be absent from the latest presentation, and then there is no command to
        // copy.
        if (shown_.guidance) copy(shown_.guidance->command);
    });
    leadRow->addWidget(copyCommand_);
    guidance->addLayout(leadRow);
    auto* commandBox = new Box(QColor(0, 0, 0, 77), Theme::stroke(), 6, guidance_);
    auto* commandInset = new QVBoxLayout(commandBox);
    commandInset->setContentsMargins(8, 6, 8, 6);
    command_ = plainLabel(11, QFont::Normal, Theme::text(), commandBox);
    command_->setObjectName(QStringLiteral("MeetingCommand"));
    QFont mono = command_->font();
    // The families are tried in this order; the style hint guides the choice if neither is
    // installed.
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    command_->setFont(mono);
    command_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    commandInset->addWidget(command_);
    guidance->addWidget(commandBox);
    after_ = plainLabel(11, Theme::kSemibold, Theme::secondary(), guidance_);
    guidance->addWidget(after_);
    offerDivider_ = new Divider(guidance_);
    guidance->addWidget(offerDivider_);
    offerText_ = plainLabel(11, Theme::kSemibold, Theme::secondary(), guidance_);
    guidance->addWidget(offerText_);
    // The buttons are made once, as many as offers_ holds. refresh() reuses them by position,
    // giving each a title and a uid and hiding the rest.
    auto* offers = new FlowLayout(8);
    for (size_t i = 0; i < offers_.size(); ++i) {
        QPushButton* b = smallButton(QString(), guidance_);
        b->setObjectName(QStringLiteral("MeetingOffer%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, b] {
            // The panel changes under the click: the device's uid is read before it does.
            const QString uid = b->property("uid").toString();
            useMeetingDevice(model_, uid);
        });
        offers->addWidget(b);
        offers_[i] = b;
    }
    guidance->addLayout(offers);
    column->addWidget(guidance_);

    error_ = new SymbolLabel(11, Theme::kSemibold, this);
    error_->setObjectName(QStringLiteral("MeetingError"));
    column->addWidget(error_);
    // Takes up the spare height, so the sections stay together at the top.
    column->addStretch(1);
}

namespace {

// Fills a picker with devices unless it holds them already, then selects `index`.
void fill(QComboBox* picker, const std::vector<AudioDevice>& devices, int index) {
    // The counts are compared first, so the loop never reads past the end of devices. Both uid and
    // name must match: a renamed device also rebuilds the list.
    bool same = picker->count() == static_cast<int>(devices.size());
    for (int i = 0; same && i < picker->count(); ++i)
        same = picker->itemData(i).toString() == devices[static_cast<size_t>(i)].uid &&
               picker->itemText(i) == devices[static_cast<size_t>(i)].name;
    // Clearing, adding and selecting would otherwise announce index changes that no user made.
    const QSignalBlocker quiet(picker);
    if (!same) {
        picker->clear();
        for (const AudioDevice& d : devices)
            picker->addItem(d.name, d.uid);
    }
    // Set even when the list stayed the same, as the model's choice may have changed. An index of
    // -1 leaves nothing selected.
    picker->setCurrentIndex(index);
}

} // namespace

void MeetingView::refresh() {
    // Both members are replaced before a widget is touched, so the handlers and the labels below
    // work from the same state. Running it twice in a row does no harm, since it writes states and
    // not differences.
    facts_ = meetingFacts(model_);
    shown_ = MeetingPresentation::of(facts_);
    const MeetingPresentation& p = shown_;

    static_cast<SymbolView*>(icon_)->show(QStringLiteral("person.wave.2.fill"),
                                          p.switchOn ? Theme::accent() : Theme::secondary());
    {
        // Keeps setChecked from sending toggled. That also silences the switch's own link to
        // update(), but QAbstractButton asks for the repaint itself when the state changes.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(p.switchOn);
    }
    switch_->setEnabled(p.switchEnabled);

    setup_->setVisible(p.setup);
    // The contents are written only while the section is visible; a hidden one keeps its last
    // values until it is shown again.
    if (p.setup) {
        status_->show(p.status.symbol, p.status.text, tint(p.status.tint));
        steps_->setVisible(p.showsSteps);
        stepOne_->setText(p.stepOne);
        sendRow_->setVisible(p.showsSendPicker);
        if (p.showsSendPicker) fill(sendPicker_, facts_.candidates, p.sendIndex);
        micPicker_->setVisible(p.hasMic);
        if (p.hasMic) fill(micPicker_, facts_.mics, p.micIndex);
        channelPicker_->setVisible(p.showsChannelPicker);
        if (p.showsChannelPicker) {
            const QSignalBlocker quiet(channelPicker_);
            // The list is rebuilt only if it differs. The inner function runs only when the counts
            // are equal, so each index it reads exists in both lists.
            if (channelPicker_->count() != p.channels.size() || [&] {
                    for (int i = 0; i < p.channels.size(); ++i)
                        if (channelPicker_->itemText(i) != p.channels[i]) return true;
                    return false;
                }()) {
                channelPicker_->clear();
                channelPicker_->addItems(p.channels);
            }
            channelPicker_->setCurrentIndex(p.channelIndex);
        }
        noMic_->setVisible(!p.hasMic);

        voiceValue_->setText(p.voiceText);
        setColour(voiceValue_, tint(p.voiceTint));
        rigValue_->setText(p.rigText);
        // mute_ must hold a MuteButton, as the cast isn't checked.
        static_cast<MuteButton*>(mute_)->show(facts_.voiceMuted, p.muteSymbol);
        mute_->setToolTip(p.muteHelp);
        mute_->setAccessibleName(p.muteName);
        // Has no effect while this slider is being dragged; the value text above is still updated.
        voiceSlider_->show(facts_.voiceDb);
        rigSlider_->show(facts_.rigDb);
        // The effect only while dimmed: at full opacity the section draws as any other.
        auto* dim = static_cast<QGraphicsOpacityEffect*>(levels_->graphicsEffect());
        dim->setOpacity(p.levelsOpacity);
        dim->setEnabled(p.levelsOpacity < 1.0);
        test_->setEnabled(p.testEnabled);
    }

    guidance_->setVisible(p.guidance.has_value());
    if (const std::optional<MeetingGuidance>& g = p.guidance) {
        explanation_->setText(g->explanation);
        create_->setVisible(g->offersCreate);
        create_->setText(g->createTitle);
        create_->setEnabled(g->createEnabled);
        create_->setToolTip(g->createHelp);
        commandLead_->setText(g->commandLead);
        command_->setText(g->command);
        after_->setText(g->after);
        offerDivider_->setVisible(!g->offers.empty());
        offerText_->setVisible(!g->offers.empty());
        offerText_->setText(g->offerText);
        for (size_t i = 0; i < offers_.size(); ++i) {
            // With two offers, the first two buttons are shown and the others are hidden. A hidden
            // button keeps its old title and uid, which is harmless as it can't be clicked.
            const bool shown = i < g->offers.size();
            offers_[i]->setVisible(shown);
            if (!shown) continue;
            offers_[i]->setText(meetingUseTitle(g->offers[i].name));
            // The click handler reads the uid from this property, so it has to change together
            // with the title.
            offers_[i]->setProperty("uid", g->offers[i].uid);
        }
    }

    error_->setVisible(p.error.has_value());
    if (p.error) error_->show(QStringLiteral("exclamationmark.triangle.fill"), *p.error, Theme::warn());
    // Comes last because the texts to copy may have just changed, and the labels depend on them.
    refreshCopyLabels();
}

void MeetingView::refreshCopyLabels() {
    // One reading of the clock serves both labels and the timer, so they can't disagree about
    // whether the time is up.
    const CopiedText::Clock::time_point now = now_();
    // copied_ gets the usual label and the text this button would copy, which lets it tell the two
    // buttons apart.
    copyName_->setText(copied_.label(LK(QStringLiteral("Copy Name")), shown_.stepOneCopy, now));
    copyCommand_->setText(copied_.label(LK(QStringLiteral("Copy")),
                                        shown_.guidance ? shown_.guidance->command : QString(), now));
    // Arms the timer for the moment the label expires, and starting it again replaces an earlier
    // run. Rounding up matters: 1200.4 ms becomes 1201, so the timer isn't set to end before that
    // moment.
    if (const std::optional<CopiedText::Clock::time_point> until = copied_.until(); until && *until > now)
        copiedTimer_.start(
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*until - now).count()));
}

void MeetingView::copy(const QString& text) {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    board->setText(text);
    // Records the same text that went to the clipboard, then updates the labels at once, without
    // waiting for the model.
    copied_.copy(text, now_());
    refreshCopyLabels();
}

void MeetingView::rescan() {
    model_.askSoundServer(); // off the main thread: a hung server must not hold the window
    model_.refreshDevices();
    // Shows what is known now. soundServerAnswer is a watched field, so a later change to it
    // refreshes the panel again.
    refresh();
}

MeetingSheet::MeetingSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("MeetingViewSheet"));
    setWindowTitle(QCoreApplication::translate("MainWindow", "Fretvane"));
    setWindowModality(Qt::WindowModal);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::panel());
    setPalette(pal);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Ties the dialog's size to its contents, so it grows and shrinks as refresh() shows and hides
    // sections, and the user can't resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new MeetingView(model, this);
    column->addWidget(view_);
    done_ = new QPushButton(QCoreApplication::translate("MainWindow", "Done"), this);
    done_->setObjectName(QStringLiteral("MeetingDone"));
    done_->setDefault(true);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 16);
    row->addStretch(1);
    row->addWidget(done_);
    column->addLayout(row);
    // Only lowers the flag; the subscription below then closes the dialog through follow().
    connect(done_, &QPushButton::clicked, this, [this] { model_.showMeeting = false; });
    subscription_ = model.showMeeting.subscribe([this] { follow(); });
    // Covers a dialog closed by Escape or its window button, where the flag would otherwise stay
    // raised with nothing on screen. If follow() did the closing, the flag is already down and
    // isn't written again.
    connect(this, &QDialog::finished, this, [this] {
        if (model_.showMeeting()) model_.showMeeting = false;
    });
    // The flag may already be raised when the dialog is made, and then no change would come to
    // open it.
    follow();
}

void MeetingSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done at each showing, since devices may have come or gone while the dialog was closed.
    view_->rescan();
}

void MeetingSheet::follow() {
    // Acts only when the flag and the window disagree, so repeated notices do nothing. This also
    // ends the circle: done() hides the window before finished lowers the flag, and the call that
    // follows finds both already off. open() returns at once and doesn't wait for the dialog to
    // close.
    if (model_.showMeeting() && !isVisible())
        open();
    else if (!model_.showMeeting() && isVisible())
        QDialog::done(QDialog::Rejected);
}

} // namespace fv
