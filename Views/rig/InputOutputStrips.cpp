/*
 * Builds the input and output strips from the same helpers, so that both get one frame: a heading,
 * a knob bound to its parameter, level meters that take the spare height, and a foot of equal
 * height. Once built, the only thing a strip still drives here is the input's clip light, which
 * follows the model's clip value through a subscription. Qt's parent ownership deletes the
 * widgets, so the stored pointers are only for access.
 */
#include "rig/InputOutputStrips.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/Knob.h"
#include "kit/LED.h"
#include "kit/LevelMeter.h"
#include "kit/ParamControl.h"
#include "kit/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace fv {

namespace {

constexpr int kStripWidth = 84;

QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Plain text, so a translated word with an angle bracket in it is shown as written and not
    // read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Theme::secondary());
    l->setPalette(pal);
    return l;
}

QFont headingFont() {
    QFont f = Theme::font(11, Theme::kHeavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return f;
}

// The shared frame: a column 84 points wide on the panel colour, 12 points between items, 16 above
// and below; the meters take the height left.
QVBoxLayout* frame(QWidget* strip, const char* name, const QString& heading) {
    strip->setObjectName(QString::fromLatin1(name));
    strip->setFixedWidth(kStripWidth);
    strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // A plain child widget does not paint its palette's background unless told to; without this
    // the panel colour set below would not show.
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, Theme::panel());
    strip->setPalette(pal);
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(12);
    column->addWidget(label(heading, headingFont(), strip), 0, Qt::AlignHCenter);
    return column;
}

// The strip's foot under the meters, as tall in both strips (the clip light over its word, or the
// channel letters), so that the meters of both strips end on one line.
QVBoxLayout* foot(QWidget* strip, QVBoxLayout* column) {
    auto* box = new QWidget(strip);
    const QFontMetrics words(Theme::font(11, QFont::Bold));
    // The height is that of the input's foot: lamp, gap of 4, one line of words. The unparented
    // LED exists only to be measured, and its size of 8 must match that of `clip_`.
    box->setFixedHeight(LED(false, Theme::bad(), 8).sizeHint().height() + 4 + words.height());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    column->addWidget(box);
    return layout;
}

Knob* stripKnob(AppModel& model, vn_param_id id, std::optional<QString> caption, QWidget* parent) {
    Knob::Style style;
    style.label = std::move(caption);
    style.size = 42;
    style.tint = Theme::accent();
    style.labelColor = Theme::secondary();
    style.labelSize = 11;
    style.showsValue = false;
    return new Knob(bindParam(model, id), style, parent);
}

} // namespace

InputStrip::InputStrip(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    QVBoxLayout* column = frame(this, "InputStrip", LK(QStringLiteral("INPUT")));
    knob_ = stripKnob(model, VN_PARAM_INPUT_GAIN, LK(QStringLiteral("Gain")), this);
    column->addWidget(knob_, 0, Qt::AlignHCenter);

    meter_ = new LevelMeter(MeterFeed::Channel::input, false, this);
    meter_->setFixedWidth(12);
    // The stretch of 1 is the column's only one, so the meter takes the spare height.
    column->addWidget(meter_, 1, Qt::AlignHCenter);

    // The clip light over its word, both with the same advice.
    const QString advice =
        LK(QStringLiteral("Lights when the input is close to full scale. Lower the gain on your interface."));
    QVBoxLayout* bottom = foot(this, column);
    clip_ = new LED(false, Theme::bad(), 8, this);
    clip_->setToolTip(advice);
    QLabel* word = label(LK(QStringLiteral("CLIP")), Theme::font(11, QFont::Bold), this);
    word->setToolTip(advice);
    bottom->addWidget(clip_, 0, Qt::AlignHCenter);
    bottom->addWidget(word, 0, Qt::AlignHCenter | Qt::AlignBottom);

    clipWatch_ = model.meters.inputClip.subscribe([this] { clip_->setOn(model_.meters.inputClip()); });
    // The subscription covers later changes; this sets the light as it stands now.
    clip_->setOn(model.meters.inputClip());
}

OutputStrip::OutputStrip(AppModel& model, QWidget* parent) : QWidget(parent) {
    QVBoxLayout* column = frame(this, "OutputStrip", LK(QStringLiteral("OUTPUT")));
    // No caption of its own: the knob shows the parameter's name.
    knob_ = stripKnob(model, VN_PARAM_OUTPUT_LEVEL, std::nullopt, this);
    column->addWidget(knob_, 0, Qt::AlignHCenter);

    auto* meters = new QHBoxLayout;
    meters->setSpacing(4);
    left_ = new LevelMeter(MeterFeed::Channel::outputL, false, this);
    right_ = new LevelMeter(MeterFeed::Channel::outputR, false, this);
    for (LevelMeter* m : {left_, right_}) {
        m->setFixedWidth(10);
        meters->addWidget(m);
    }
    // The stretches on both sides keep the pair in the middle: 10 + 4 + 10 = 24 of the strip's 84
    // leaves 30 on each side.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(meters);
    centred->addStretch(1);
    column->addLayout(centred, 1);
    foot(this, column)
        ->addWidget(label(LK(QStringLiteral("L   R")), Theme::font(11, QFont::Bold), this), 0,
                    Qt::AlignHCenter | Qt::AlignBottom);
}

} // namespace fv
