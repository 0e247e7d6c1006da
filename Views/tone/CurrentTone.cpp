/*
 * Builds the card once in the constructor, then keeps it in step with the model through refresh(),
 * which reads the state afresh and sets texts, visibility and the look of the amp knobs. The
 * constructor subscribes refresh() to the presets, the songs, the current ids, the modified flag
 * and each parameter's value. The buttons call the model and leave the card alone; changes in
 * those fields bring it up to date. The first refresh() is the constructor's last step, as it
 * touches nearly every widget made before it.
 */
#include "tone/CurrentTone.h"

#include "core/AppModel.h"
#include "kit/Icons.h"
#include "kit/Knob.h"
#include "kit/ParamControl.h"
#include "kit/TextFit.h"
#include "kit/Theme.h"
#include "rig/TonePageLayout.h"
#include "rig/ToneSummary.h"
#include "tone/ReverbKnob.h"
#include "tone/ToneTile.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace fv {

namespace {

QString pageText(const char* text) {
    return QCoreApplication::translate("TonePage", text);
}

// Plain text is forced because a QLabel otherwise guesses the format and would render text that
// looks like markup.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(12, QFont::DemiBold));
    b->setFixedHeight(24);
    // Measured with the font set above, so setFont() has to come first. A text 40.3 wide gives 41
    // + 24 = 65 pixels.
    b->setMinimumWidth(int(std::ceil(QFontMetricsF(b->font()).horizontalAdvance(text))) + 24);
    b->setCursor(Qt::PointingHandCursor);
    // A click acts and leaves the focus where it was.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

// The model is held by reference and read on later refreshes, so it must outlive the card.
CurrentTone::CurrentTone(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("CurrentTone"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 18, 22, 18);
    row->setSpacing(20);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // The name and "edited" share the name's first baseline.
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    name_ = new FitLabel(Theme::font(24, QFont::Bold), Theme::text(), 0.6, this);
    name_->setObjectName(QStringLiteral("name"));
    edited_ = label(pageText("edited"), Theme::font(11, QFont::Bold), Theme::accent(), this);
    edited_->setObjectName(QStringLiteral("edited"));
    // Both labels are aligned to the top, so a top margin pushes the smaller one down by the
    // difference: a name baseline of 23 and an ascent of 11 give 12. The margin is clamped below
    // so that it can't go negative.
    const int lift = name_->baseline() - int(std::ceil(QFontMetricsF(edited_->font()).ascent()));
    edited_->setContentsMargins(0, std::max(0, lift), 0, 0);
    heading->addWidget(name_, 0, Qt::AlignTop);
    heading->addWidget(edited_, 0, Qt::AlignTop);
    heading->addStretch(1);
    column->addLayout(heading);

    summary_ = new LinesLabel(Theme::font(13, QFont::DemiBold), Theme::secondary(), 2, this);
    summary_->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary_);

    keeping_ = new QWidget(this);
    keeping_->setObjectName(QStringLiteral("keeping"));
    auto* keepRow = new QHBoxLayout(keeping_);
    keepRow->setContentsMargins(0, 4, 0, 0);
    keepRow->setSpacing(8);
    song_ = new QWidget(keeping_);
    song_->setToolTip(
        pageText("Changes to the tone, chords, progression, lyrics and track are saved into this song as "
                 "you make them"));
    auto* songRow = new QHBoxLayout(song_);
    songRow->setContentsMargins(0, 0, 0, 0);
    songRow->setSpacing(5);
    auto* tick = new QLabel(song_);
    tick->setPixmap(Icons::icon(QStringLiteral("checkmark.circle.fill"), Theme::secondary()).pixmap(13, 13));
    songText_ = new FitLabel(Theme::font(12, QFont::DemiBold), Theme::secondary(), 1.0, song_);
    songRow->addWidget(tick);
    songRow->addWidget(songText_, 1);
    save_ = smallButton(pageText("Save"), keeping_);
    save_->setObjectName(QStringLiteral("save"));
    saveAs_ = smallButton(pageText("Save as a Preset…"), keeping_);
    saveAs_->setObjectName(QStringLiteral("saveAs"));
    saveAs_->setToolTip(ToneKeeping::saveAsTooltip());
    reset_ = smallButton(pageText("Reset"), keeping_);
    reset_->setObjectName(QStringLiteral("reset"));
    keepRow->addWidget(song_, 0);
    keepRow->addWidget(save_);
    keepRow->addWidget(saveAs_);
    keepRow->addWidget(reset_);
    keepRow->addStretch(1);
    column->addWidget(keeping_);
    auto* text = new QWidget(this);
    text->setLayout(column);
    row->addWidget(text, 1, Qt::AlignVCenter);
    row->addSpacing(12);

    QObject::connect(save_, &QPushButton::clicked, this, [this] { (void)model_.saveCurrentPreset(); });
    QObject::connect(saveAs_, &QPushButton::clicked, this, [this] { emit model_.showSaveAs(); });
    QObject::connect(reset_, &QPushButton::clicked, this, [this] { resetToPreset(); });

    auto* knobRow = new QHBoxLayout;
    knobRow->setSpacing(14);
    ampKnobs_ = new QWidget(this);
    ampKnobs_->setObjectName(QStringLiteral("ampKnobs"));
    auto* ampRow = new QHBoxLayout(ampKnobs_);
    ampRow->setContentsMargins(0, 0, 0, 0);
    ampRow->setSpacing(14);
    // Each key must name a parameter of the model, as the result is dereferenced at once.
    for (const char* key : {"amp.gain", "amp.bass", "amp.treble"}) {
        Knob::Style style;
        style.size = 60;
        style.tint = Theme::accent();
        style.labelColor = Theme::text();
        style.labelSize = 13;
        style.showsValue = true;
        auto* knob =
            new Knob(bindParam(model, model.param(QString::fromLatin1(key))->info.id), style, ampKnobs_);
        knobs_.push_back(knob);
        ampRow->addWidget(knob, 0, Qt::AlignTop);
    }
    // The opacity stays at 0.35 for good; refresh() switches the effect on and off, and a disabled
    // effect draws the knobs unchanged. ampKnobs_ takes ownership of it.
    dim_ = new QGraphicsOpacityEffect(ampKnobs_);
    dim_->setOpacity(0.35);
    ampKnobs_->setGraphicsEffect(dim_);
    reverb_ = new ReverbKnob(model, 60, this);
    knobRow->addWidget(ampKnobs_, 0, Qt::AlignTop);
    knobRow->addWidget(reverb_, 0, Qt::AlignTop);
    row->addLayout(knobRow);
    // Has to follow addLayout(), since setAlignment() looks the layout up among the row's items.
    row->setAlignment(knobRow, Qt::AlignVCenter);

    // Generic because the fields hold different value types. The subscriptions are stored in the
    // card, whose pointer the callbacks capture.
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    watch(model.presets);
    watch(model.currentPresetID);
    watch(model.isModified);
    watch(model.currentSongID);
    watch(model.songs);
    // The summary can ask for a parameter by any key, so each value is watched, not just those
    // with a knob here.
    for (const ParamValue& param : model.params)
        watch(param.value);
    refresh();
}

QString CurrentTone::nameText() const {
    return name_->text();
}

// Asks for the label's own hidden flag; isVisible() would also be false while the card itself
// isn't on screen.
bool CurrentTone::showsEdited() const {
    return !edited_->isHidden();
}

// The summary's plain text from the last refresh; the label shows the line that summaryLine()
// builds from the same summary.
QString CurrentTone::summaryText() const {
    return summaryText_;
}

bool CurrentTone::ampKnobsEnabled() const {
    return !ampKnobs_->graphicsEffect() || !dim_->isEnabled();
}

QString CurrentTone::songLabelText() const {
    return songText_->text();
}

// Takes no hint of what changed, so the order of notifications doesn't matter. The preset and the
// song may each be null.
void CurrentTone::refresh() {
    const Preset* current = findCurrentPreset(model_.presets(), model_.currentPresetID());
    const Song* song = model_.currentSong();
    const bool modified = model_.isModified();

    name_->setText(currentPresetName(current));
    edited_->setVisible(ToneKeeping::showsEdited(modified, song != nullptr));
    // Reads the live values, not those stored in the preset, so the words follow a knob as it
    // turns. An unknown key counts as 0.
    const ToneSummary live([this](const QString& key) {
        const ParamValue* param = model_.param(key);
        return param ? param->value() : 0.0f;
    });
    summaryText_ = live.text();
    summary_->setText(summaryLine(live));

    // One enum value drives both save buttons, so at most one of them shows.
    const ToneKeeping keeping = ToneKeeping::of(song != nullptr, modified, current);
    keeping_->setVisible(keeping.shown());
    song_->setVisible(keeping.songLabel);
    if (song) songText_->setText(ToneKeeping::songLabelText(QString::fromStdString(song->name)));
    save_->setVisible(keeping.save == ToneKeeping::Save::save);
    saveAs_->setVisible(keeping.save == ToneKeeping::Save::saveAsPreset);
    reset_->setVisible(keeping.reset);
    if (current) {
        save_->setToolTip(ToneKeeping::saveTooltip(current->name));
        reset_->setToolTip(ToneKeeping::resetTooltip(*current));
    }

    // The switch is a float: 1.0 is on, exactly 0.5 is off, and a missing parameter counts as off.
    const ParamValue* ampOn = model_.param(QStringLiteral("amp.on"));
    const bool ampOnNow = ampOn && ampOn->value() > 0.5f;
    dim_->setEnabled(!ampOnNow);
    ampKnobs_->setToolTip(
        ampOnNow ? QString()
                 : pageText("The amp is switched off in this sound. Turn it on in Edit the Rig."));
    // With the amp off, the mouse passes through the knobs to ampKnobs_, whose tooltip gives the
    // reason, and without focus they can't be reached by Tab.
    for (Knob* knob : knobs_) {
        knob->setAttribute(Qt::WA_TransparentForMouseEvents, !ampOnNow);
        knob->setFocusPolicy(ampOnNow ? Qt::StrongFocus : Qt::NoFocus);
    }
}

void CurrentTone::resetToPreset() {
    // Checked again at the click: the sound may have been saved or the preset removed meanwhile.
    if (!model_.isModified()) return;
    const Preset* current = findCurrentPreset(model_.presets(), model_.currentPresetID());
    if (!current) return;
    // Copied because the pointer was found in the model's own list; the copy stays valid whatever
    // load() does to that list.
    const Preset preset = *current;
    model_.load(preset);
}

void CurrentTone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset centres the 1-pixel outline on whole pixels: at width 300 it runs from
    // 0.5 to 299.5. On the bare edge, half of the line would be clipped.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(card, Theme::panel());
    p.setPen(QPen(Theme::stroke(), 1));
    p.drawPath(card);
}

} // namespace fv
