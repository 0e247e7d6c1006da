/*
 * Lets the user build or type a chord and hands it back through callbacks. PickerState holds the
 * text, spelling and chord; the controls change that state and then call refresh, which brings the
 * widgets in line with it, so no control updates another directly. Constructor order matters: the
 * state is started first and refresh runs last, when the widgets it touches exist. commit passes
 * the parsed chord to the commit action, while closing and removal are left to the owner's done
 * and remove actions.
 */
#include "chords/ChordPicker.h"

#include "chords/ChordDiagram.h"
#include "chords/SectionTitle.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/FlowLayout.h"
#include "kit/TextFit.h"
#include "kit/Theme.h"
#include "notation/ChordQuality.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace fv {
namespace {

QString pickerTr(const char* text) {
    return QCoreApplication::translate("ChordPicker", text);
}

// Made once: every chip measures and draws with it, and the picker has some seventy chips.
const QFont& chipFont() {
    static const QFont font = Theme::font(12, QFont::Bold);
    return font;
}

const QFontMetricsF& chipMetrics() {
    // Built at the first call rather than at program start, since Qt fonts need the application
    // object.
    static const QFontMetricsF metrics(chipFont());
    return metrics;
}

QLabel* plainLabel(const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

QVBoxLayout* group(const QString& title, QWidget* parent) {
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    column->addWidget(new SectionTitle(title, parent));
    return column;
}

} // namespace

// ---- PickerButton

PickerButton::PickerButton(const QString& label, double minWidth, QWidget* parent)
    : QAbstractButton(parent), minWidth_(minWidth) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PickerButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void PickerButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    setAccessibleName(label);
    // A new label can change sizeHint, so the layout has to be told to ask again.
    updateGeometry();
}

QSize PickerButton::sizeHint() const {
    const double text = chipMetrics().horizontalAdvance(this->text()) + 12;
    // Text plus 6 on both sides, but not below the minimum: with 34, text 15 wide needs 27 and
    // gets 34, text 30 wide gets 42.
    return {int(std::ceil(std::max(minWidth_, text))), 26};
}

void PickerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(plate, selected_ ? Theme::accent() : Theme::grey(1.0, isDown() ? 0.14 : 0.08));
    p.setFont(chipFont());
    p.setPen(selected_ ? QColor(Qt::black) : Theme::text());
    p.drawText(QRectF(rect()).adjusted(6, 0, -6, 0), Qt::AlignCenter, text());
}

// ---- SpellingSwitch

SpellingSwitch::SpellingSwitch(std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setFixedSize(70, 26);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(pickerTr("Spell the black keys as sharps or flats"));
    setAccessibleName(pickerTr("Spelling"));
}

// Doesn't call onChange_, so refresh can set the switch from the state without starting another
// round.
void SpellingSwitch::setFlats(bool flats) {
    if (flats == flats_) return;
    flats_ = flats;
    update();
}

void SpellingSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(track, Theme::grey(1.0, 0.08));
    const double half = width() / 2.0;
    QPainterPath lit;
    // For flats at width 70 the lit half starts at 35, and the inset of 2 makes it run from 37 to
    // 68 within the track.
    lit.addRoundedRect(QRectF(flats_ ? half : 0, 0, half, height()).adjusted(2, 2, -2, -2), 5, 5);
    p.fillPath(lit, Theme::grey(1.0, 0.22));
    p.setFont(Theme::font(13, QFont::Bold));
    p.setPen(Theme::text());
    p.drawText(QRectF(0, 0, half, height()), Qt::AlignCenter, QStringLiteral("♯"));
    p.drawText(QRectF(half, 0, half, height()), Qt::AlignCenter, QStringLiteral("♭"));
}

void SpellingSwitch::mousePressEvent(QMouseEvent* event) {
    // The middle belongs to flats: at width 70, x = 34 asks for sharps and x = 35 for flats. The
    // switch doesn't flip itself; it asks onChange_, and the owner answers through setFlats.
    const bool flats = event->position().x() >= width() / 2.0;
    if (flats != flats_ && onChange_) onChange_(flats);
}

void SpellingSwitch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Space) {
        // Left means sharps, Right flats, and Space the other one. These keys are consumed even
        // when the choice stays the same, so they don't travel on to the picker.
        const bool flats = event->key() == Qt::Key_Space ? !flats_ : event->key() == Qt::Key_Right;
        if (flats != flats_ && onChange_) onChange_(flats);
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- ChordPicker

ChordPicker::ChordPicker(AppModel& model, const std::optional<Chord>& initial, const QString& actionTitle,
                         Actions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    state_.start(initial);
    setFixedWidth(kWidth);
    setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    // Entry row.
    auto* entry = new QHBoxLayout;
    entry->setSpacing(8);
    text_ = new QLineEdit(this);
    text_->setPlaceholderText(pickerTr("Type any chord: G#m7, A/B, Bbmaj7#11…"));
    text_->setFont(Theme::font(14, Theme::kSemibold));
    // textEdited reports typing but not setText, so the text refresh writes back can't loop into
    // here.
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& t) {
        state_.setText(t);
        refresh();
    });
    // Return in the field reaches the picker, which commits as the default button does.
    entry->addWidget(text_, 1);
    spelling_ = new SpellingSwitch(
        [this](bool flats) {
            state_.setFlats(flats);
            refresh();
        },
        this);
    entry->addWidget(spelling_);
    column->addLayout(entry);

    notice_ = plainLabel(Theme::font(11, Theme::kSemibold), Theme::warn(), this);
    notice_->setText(PickerState::notice());
    column->addWidget(notice_);

    auto noteRow = [this](std::vector<PickerButton*>& buttons, std::function<void(const NoteName&)> pick) {
        auto* row = new QHBoxLayout;
        row->setSpacing(5);
        for (int pc = 0; pc < 12; ++pc) {
            auto* b = new PickerButton(QString(), 34, this);
            connect(b, &QAbstractButton::clicked, this, [this, pc, pick] {
                // The note is looked up at the click, not when the button is made, so the same
                // twelve buttons serve both spellings: button 1 picks entry 1 of the sharp or flat
                // list, whichever is current.
                pick(NoteName::chromatic(state_.flats())[size_t(pc)]);
                refresh();
            });
            buttons.push_back(b);
            row->addWidget(b);
        }
        return row;
    };

    QVBoxLayout* rootGroup = group(pickerTr("ROOT"), this);
    QHBoxLayout* rootRow = noteRow(roots_, [this](const NoteName& n) { state_.pickRoot(n); });
    rootRow->addStretch(1);
    rootGroup->addLayout(rootRow);
    column->addLayout(rootGroup);

    for (const ChordQuality::Group& g : ChordQuality::groups()) {
        QVBoxLayout* box = group(LK(QString::fromStdString(g.name)).toUpper(), this);
        auto* flow = new FlowLayout(5);
        for (const ChordQuality& q : g.qualities) {
            auto* b = new PickerButton(PickerState::chipLabel(q), 50, this);
            b->setToolTip(LK(QString::fromStdString(q.name)));
            // The click handler keeps this pointer for the picker's life, so the groups' storage
            // has to stay alive and unmoved that long.
            const ChordQuality* quality = &q;
            connect(b, &QAbstractButton::clicked, this, [this, quality] {
                state_.pickQuality(*quality);
                refresh();
            });
            b->setProperty("suffix", QString::fromStdString(q.suffix));
            // Pushed in the order of groups(), which refresh walks again to match buttons to
            // qualities; the two loops must stay in step.
            qualities_.push_back(b);
            flow->addWidget(b);
        }
        box->addLayout(flow);
        column->addLayout(box);
    }

    QVBoxLayout* bassGroup = group(pickerTr("BASS NOTE"), this);
    auto* bassRow = new QHBoxLayout;
    bassRow->setSpacing(5);
    rootPosition_ = new PickerButton(pickerTr("Root"), 44, this);
    connect(rootPosition_, &QAbstractButton::clicked, this, [this] {
        state_.pickRootPosition();
        refresh();
    });
    bassRow->addWidget(rootPosition_);
    QHBoxLayout* basses = noteRow(basses_, [this](const NoteName& n) { state_.pickBass(n); });
    bassRow->addLayout(basses);
    bassRow->addStretch(1);
    bassGroup->addLayout(bassRow);
    column->addLayout(bassGroup);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, Theme::stroke());
    divider->setPalette(dp);
    column->addWidget(divider);

    // Preview row.
    auto* preview = new QHBoxLayout;
    preview->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    name_ = new FitLabel(Theme::font(30, QFont::Bold), Theme::accent(), 0.5, this);
    names->addWidget(name_);
    notes_ = plainLabel(Theme::font(12, QFont::Bold), Theme::text(), this);
    names->addWidget(notes_);
    names->addStretch(1);
    preview->addLayout(names, 1);
    // An empty voicing holds the place until the first refresh supplies a fingering or hides the
    // diagram.
    diagram_ = new ChordDiagram(Voicing{}, 0, this);
    diagram_->setFixedSize(74, 86);
    preview->addWidget(diagram_);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    buttons->setAlignment(Qt::AlignCenter);
    action_ = new QPushButton(actionTitle, this);
    action_->setDefault(true);
    action_->setAutoDefault(false);
    connect(action_, &QPushButton::clicked, this, [this] { commit(); });
    buttons->addWidget(action_);
    // The button exists only when the owner gave a remove action, which is why its handler calls
    // it without a check; the closing title depends on the same condition.
    if (actions_.remove) {
        remove_ = new QPushButton(pickerTr("Remove"), this);
        remove_->setAutoDefault(false);
        connect(remove_, &QPushButton::clicked, this, [this] { actions_.remove(); });
        buttons->addWidget(remove_);
    }
    closing_ = new QPushButton(PickerState::closingTitle(actionTitle, bool(actions_.remove)), this);
    closing_->setAutoDefault(false);
    connect(closing_, &QPushButton::clicked, this, [this] {
        if (actions_.done) actions_.done();
    });
    buttons->addWidget(closing_);
    preview->addLayout(buttons);
    column->addLayout(preview);

    text_->setText(state_.text());
    refresh();
}

void ChordPicker::refresh() {
    const Chord chord = state_.chord();
    // Written only when different, because setText moves the cursor to the end and would disturb
    // someone typing mid-text.
    if (text_->text() != state_.text()) text_->setText(state_.text());
    spelling_->setFlats(state_.flats());
    const bool parses = state_.canCommit();
    notice_->setVisible(!parses);
    action_->setEnabled(parses);

    const auto notes = NoteName::chromatic(state_.flats());
    for (int pc = 0; pc < 12; ++pc) {
        const QString label = PickerState::noteLabel(notes[size_t(pc)]);
        roots_[size_t(pc)]->setLabel(label);
        // Compared by pitch class, so a root spelled as a sharp still lights its button after the
        // labels turn to flats.
        roots_[size_t(pc)]->setSelected(chord.root.pitchClass() == pc);
        basses_[size_t(pc)]->setLabel(label);
        // Without a bass note none of these lights, and Root does instead.
        basses_[size_t(pc)]->setSelected(chord.bass && chord.bass->pitchClass() == pc);
    }
    rootPosition_->setSelected(!chord.bass);
    // The running index mirrors the constructor's push order; the bound check keeps it inside
    // qualities_.
    size_t i = 0;
    for (const ChordQuality::Group& g : ChordQuality::groups())
        for (const ChordQuality& q : g.qualities)
            if (i < qualities_.size()) qualities_[i++]->setSelected(state_.isSelected(q));

    name_->setText(QString::fromStdString(chord.display()));
    notes_->setText(state_.previewNotes());
    QPalette np = notes_->palette();
    np.setColor(QPalette::WindowText, state_.knownQuality() ? Theme::text() : Theme::secondary());
    notes_->setPalette(np);
    // A chord without a fingering hides the diagram instead of leaving the previous chord's
    // picture.
    if (std::optional<Voicing> v = model_.chordBook.fingering(chord)) {
        diagram_->setFingering(*v, chord.root.pitchClass());
        diagram_->setVisible(true);
    } else {
        diagram_->setVisible(false);
    }
}

// Return reaches this even while the action button is disabled, so the state is asked for a parsed
// chord here and nothing happens if there is none.
void ChordPicker::commit() {
    if (std::optional<Chord> chord = state_.parsed())
        if (actions_.commit) actions_.commit(*chord);
}

// The quality chips wrap, so the height depends on the width: it is asked for at kWidth, and the
// plain size hint serves a layout without that dependence. ChordList fixes the picker and its
// popup to this size.
QSize ChordPicker::preferredSize() const {
    return {kWidth, layout()->hasHeightForWidth() ? layout()->heightForWidth(kWidth) : sizeHint().height()};
}

bool ChordPicker::showsNotice() const {
    return notice_->isVisibleTo(this);
}

QString ChordPicker::previewName() const {
    return name_->text();
}

QString ChordPicker::previewNotes() const {
    return notes_->text();
}

bool ChordPicker::showsDiagram() const {
    return diagram_->isVisibleTo(this);
}

void ChordPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus goes to the field on the first show; later shows leave it where it was.
    if (focused_) return;
    focused_ = true;
    text_->setFocus(Qt::OtherFocusReason);
}

// Gets keys that the focused child didn't take. Escape and Return are accepted, so they don't go
// on to the popup around the picker, whose own handling of Escape would close it directly.
void ChordPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (actions_.done) actions_.done();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChordPicker::paintEvent(QPaintEvent*) {
    // Background filling is off, so the panel colour has to be painted here over the whole rect.
    QPainter(this).fillRect(rect(), Theme::panel());
}

} // namespace fv
