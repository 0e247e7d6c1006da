/*
 * Shows the selected chord in text, in a wide card and a narrow one. Both build their rows once in
 * the constructor, and setChord afterwards changes texts and visibility without adding or removing
 * widgets. Whether ChordPanel::recognised accepts the chord decides if the notes row appears. The
 * narrow card needs a chord to show and adds a round button whose click runs the callback given at
 * construction.
 */
#include "chords/ChordCards.h"

#include "chords/ChordPanel.h"
#include "chords/SectionTitle.h"
#include "core/Localization.h"
#include "kit/Icons.h"
#include "kit/TextFit.h"
#include "kit/Theme.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QPainter>

namespace fv {
namespace {

FitLabel* line(double points, QFont::Weight weight, const QColor& colour, double minScale, QWidget* parent) {
    return new FitLabel(Theme::font(points, weight), colour, minScale, parent);
}

} // namespace

CurrentChordCard::CurrentChordCard(QWidget* parent) : QWidget(parent) {
    setFixedWidth(kWidth);
    title_ = new SectionTitle(ChordPanel::chordTitle(), this);
    name_ = line(44, QFont::Bold, Theme::accent(), ChordPanel::kFullNameScale, this);
    spoken_ = line(11, Theme::kSemibold, Theme::secondary(), 1.0, this);
    notes_ = line(14, QFont::Bold, Theme::text(), ChordPanel::kNotesScale, this);
    formula_ = line(11, Theme::kSemibold, Theme::secondary(), 1.0, this);
    note_ = new LinesLabel(Theme::font(11, Theme::kSemibold), Theme::secondary(), 12, this);
    note_->setText(ChordPanel::keptAsWrittenNote());
    dash_ = line(44, QFont::Bold, Theme::secondary(), 1.0, this);
    dash_->setText(QStringLiteral("—"));
    hint_ = new LinesLabel(Theme::font(11, Theme::kSemibold), Theme::secondary(), 3, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    for (QWidget* w :
         std::initializer_list<QWidget*>{title_, name_, spoken_, notes_, formula_, note_, dash_, hint_})
        column->addWidget(w);
    column->addStretch(1);
    // Starts in the empty state. This has to come last, because setChord reaches into the layout
    // and the labels made above.
    setChord(std::nullopt, false);
}

void CurrentChordCard::setChord(const std::optional<Chord>& chord, bool hasChords) {
    // False both without a chord and for one ChordPanel doesn't recognise, so note_ below also
    // asks for a chord before it shows.
    const bool known = chord && ChordPanel::recognised(*chord);
    layout()->setSpacing(chord ? 5 : 6);
    name_->setVisible(bool(chord));
    spoken_->setVisible(bool(chord));
    notes_->setVisible(known);
    formula_->setVisible(known);
    note_->setVisible(chord && !known);
    dash_->setVisible(!chord);
    hint_->setVisible(!chord);
    if (chord) {
        name_->setText(QString::fromStdString(chord->display()));
        spoken_->setText(localizedSpokenName(*chord));
        notes_->setText(ChordPanel::notesText(*chord));
        formula_->setText(QString::fromStdString(chord->formula()));
    } else {
        hint_->setText(ChordPanel::emptyHint(hasChords));
    }
}

// isVisibleTo(this) asks whether the row would show once the card itself does, so these getters
// work even while the card is off screen. The name and the dash are never visible together, so one
// of them is the card's heading.
QString CurrentChordCard::nameText() const {
    return name_->isVisibleTo(this) ? name_->text() : dash_->text();
}

QString CurrentChordCard::notesText() const {
    return notes_->isVisibleTo(this) ? notes_->text() : QString();
}

bool CurrentChordCard::showsNotes() const {
    return notes_->isVisibleTo(this);
}

bool CurrentChordCard::showsKeptNote() const {
    return note_->isVisibleTo(this);
}

QString CurrentChordCard::hintText() const {
    return hint_->isVisibleTo(this) ? hint_->text() : QString();
}

CloseButton::CloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    const QString help = QCoreApplication::translate("ChordPanel", "Put the diagram away");
    setToolTip(help);
    setAccessibleName(help);
}

// Limits clicks to the drawn disc, whose radius is 10, hence the 100. With the centre at (10, 10),
// a press at (2, 2) gives 64 + 64 = 128 and misses, while (10, 1) gives 81 and hits.
bool CloseButton::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= 100.0;
}

void CloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::grey(1.0, isDown() ? 0.14 : 0.07));
    p.drawEllipse(QRectF(rect()));
    // A 9 by 9 symbol placed at 5.5 is centred, as 5.5 + 9 + 5.5 = 20.
    Icons::paint(p, QStringLiteral("xmark"), QRectF(5.5, 5.5, 9, 9), Theme::secondary());
}

CompactChordCard::CompactChordCard(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    setFixedWidth(kWidth);
    name_ = line(30, QFont::Bold, Theme::accent(), ChordPanel::kCompactNameScale, this);
    close_ = new CloseButton(this);
    // The callback moves into the connection, which ends with the card; an empty one makes the
    // click do nothing.
    QObject::connect(close_, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    spoken_ = line(11, Theme::kSemibold, Theme::secondary(), 1.0, this);
    notes_ = line(13, QFont::Bold, Theme::text(), ChordPanel::kNotesScale, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(name_, 1, Qt::AlignBottom);
    top->addSpacing(4);
    // The close button sits on the name's baseline row, level with the name's lower half.
    top->addWidget(close_, 0, Qt::AlignVCenter);
    column->addLayout(top);
    column->addWidget(spoken_);
    column->addWidget(notes_);
    column->addStretch(1);
}

void CompactChordCard::setChord(const Chord& chord) {
    name_->setText(QString::fromStdString(chord.display()));
    spoken_->setText(localizedSpokenName(chord));
    const bool known = ChordPanel::recognised(chord);
    notes_->setVisible(known);
    // An unknown chord leaves the old notes text in the hidden label; showsNotes, not the text,
    // tells whether it counts.
    if (known) notes_->setText(ChordPanel::notesText(chord));
}

QString CompactChordCard::nameText() const {
    return name_->text();
}

bool CompactChordCard::showsNotes() const {
    return notes_->isVisibleTo(this);
}

} // namespace fv
