/*
 * Lets the user correct one chord suggestion and hands the result to the model. ChordReviewState
 * holds the draft and decides which notes and buttons apply; each widget's handler writes to it
 * and calls refresh(), which copies its answers back to the screen. ChordReviewSheet listens to
 * the model's chordSuggestion: a value opens the dialog with a new ChordReviewView, an empty one
 * closes it. Closing therefore goes through the model: use() and cancel() act on it, and the sheet
 * follows.
 */
#include "track/ChordReviewView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/RoundedFill.h"
#include "kit/Theme.h"
#include "track/PopoverParts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace fv {
namespace {

QString localized(const char* english) {
    return LK(QString::fromUtf8(english));
}

// Wraps by default, for notes that take the full width; a note sharing a row has to turn this off
// again.
QLabel* note(const QString& text, const QColor& colour, QWidget* parent) {
    QLabel* label = plainLabel(text, 11, Theme::kSemibold, colour, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The handlers are connected while later widgets are still null, and refresh() uses nearly all of
// them. Nothing may set off a handler before the last widget exists, which is why refresh() is
// called at the very end.
ChordReviewView::ChordReviewView(AppModel& model, const ChordSuggestion& suggestion, QWidget* parent)
    : QWidget(parent), model_(model), state_(ChordReviewState::start(suggestion)) {
    setObjectName(QStringLiteral("ChordReviewView"));
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::panel());
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    title_ = plainLabel({}, 17, QFont::Bold, Theme::text(), this);
    title_->setObjectName(QStringLiteral("ReviewTitle"));
    heading->addWidget(title_);
    heading->addWidget(
        plainLabel(localized("These are a suggestion: play along, correct what's wrong, then keep them."), 12,
                   Theme::kSemibold, Theme::secondary(), this));
    column->addLayout(heading);

    auto* tempoRow = new QHBoxLayout;
    tempoRow->setSpacing(8);
    tempo_ = plainLabel({}, 12, QFont::Bold, Theme::accent(), this);
    tempo_->setObjectName(QStringLiteral("ReviewTempo"));
    half_ = new QPushButton(localized("Half Time"), this);
    half_->setObjectName(QStringLiteral("HalfTime"));
    half_->setToolTip(
        localized("Count the song half as fast: every two bars become one. For when the beat was "
                  "heard at double speed."));
    double_ = new QPushButton(localized("Double Time"), this);
    double_->setObjectName(QStringLiteral("DoubleTime"));
    double_->setToolTip(
        localized("Count the song twice as fast: every bar becomes two. For when the beat was "
                  "heard at half speed."));
    for (QPushButton* b : {half_, double_}) {
        b->setFont(Theme::font(11));
        // Buttons in a dialog are auto-default unless told otherwise, and Return would then press
        // the focused one in place of "Use These Chords".
        b->setAutoDefault(false);
    }
    connect(half_, &QPushButton::clicked, this, [this] {
        // The state changes first, then the editor takes the new draft. setPlainText() emits
        // textChanged, whose handler writes the same text back, and it also clears the editor's
        // undo history.
        state_.halfTime();
        editor_->setPlainText(QString::fromStdString(state_.draft));
        refresh();
    });
    connect(double_, &QPushButton::clicked, this, [this] {
        state_.doubleTime();
        editor_->setPlainText(QString::fromStdString(state_.draft));
        refresh();
    });
    tempoRow->addWidget(tempo_);
    tempoRow->addStretch(1);
    tempoRow->addWidget(half_);
    tempoRow->addWidget(double_);
    column->addLayout(tempoRow);

    auto* ground = new RoundedFill(QColor(0, 0, 0, qRound(255 * 0.35)), 8, this);
    ground->setFixedHeight(220);
    auto* inGround = new QVBoxLayout(ground);
    inGround->setContentsMargins(8, 8, 8, 8);
    editor_ = new QPlainTextEdit(QString::fromStdString(state_.draft), ground);
    editor_->setObjectName(QStringLiteral("ReviewText"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(15);
    mono.setWeight(Theme::kSemibold);
    editor_->setFont(mono);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The dark ground shows through; the scroll bar keeps the look of every other.
    QPalette clear = editor_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    editor_->setPalette(clear);
    // The viewport is a widget of its own, so its background has to be switched off as well as the
    // editor's.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    // Connected after the initial text is in place, so filling the editor does not call refresh()
    // too early.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        state_.draft = editor_->toPlainText().toStdString();
        refresh();
    });
    inGround->addWidget(editor_);
    column->addWidget(ground);

    column->addWidget(
        note(localized("One bar between each | . Two chords in a bar share it: Em C. % repeats the bar "
                       "before. Change a chord by typing over it."),
             Theme::secondary(), this));

    // Asked once, since the note is not touched by refresh(). Without a note tuning_ stays null
    // and the column has no gap for it.
    if (const std::optional<QString> tuning = state_.tuningNote()) {
        tuning_ = new QWidget(this);
        tuning_->setObjectName(QStringLiteral("TuningNote"));
        auto* line = new QHBoxLayout(tuning_);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new SymbolMark(QStringLiteral("tuningfork"), 12, {16, 16}, Theme::warn(), tuning_), 0,
                        Qt::AlignTop);
        QLabel* text = note(*tuning, Theme::warn(), tuning_);
        text->setObjectName(QStringLiteral("TuningText"));
        line->addWidget(text, 1);
        column->addWidget(tuning_);
    }

    following_ = new QCheckBox(localized("Follow the track: light each bar as the track reaches it"), this);
    following_->setObjectName(QStringLiteral("FollowTrack"));
    following_->setFont(Theme::font(11));
    // Set before the connection below, so the starting value does not run the handler while
    // warning_ and use_ are still null.
    following_->setChecked(state_.following);
    connect(following_, &QCheckBox::toggled, this, [this](bool on) {
        state_.following = on;
        refresh();
    });
    column->addWidget(following_);

    warning_ = note({}, Theme::warn(), this);
    warning_->setObjectName(QStringLiteral("BarCountWarning"));
    column->addWidget(warning_);

    auto* buttons = new QHBoxLayout;
    replaces_ = note({}, Theme::secondary(), this);
    replaces_->setObjectName(QStringLiteral("ReplacesNote"));
    // This note shares its row with the buttons, so it stays on one line.
    replaces_->setWordWrap(false);
    buttons->addWidget(replaces_);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(localized("Cancel"), this);
    cancel->setObjectName(QStringLiteral("ReviewCancel"));
    cancel->setAutoDefault(false);
    // The local button named `cancel` hides the method of that name, hence the explicit this.
    connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); });
    use_ = new QPushButton(localized("Use These Chords"), this);
    use_->setObjectName(QStringLiteral("UseChords"));
    // Return presses this button from elsewhere in the sheet, but in the editor it starts a new
    // line, since the text edit takes the key itself.
    use_->setDefault(true);
    connect(use_, &QPushButton::clicked, this, [this] { use(); });
    buttons->addWidget(cancel);
    buttons->addWidget(use_);
    column->addLayout(buttons);

    // Cut in the middle, keeping the beginning and the end of a long name.
    const QString title = state_.title();
    // The 40 is the column's margins of 20 on each side, which leaves 560 for the title. The tool
    // tip carries the full text.
    title_->setText(QFontMetricsF(title_->font()).elidedText(title, Qt::ElideMiddle, kWidth - 40));
    title_->setToolTip(title);
    refresh();
}

void ChordReviewView::refresh() {
    tempo_->setText(state_.tempoText());
    half_->setEnabled(state_.halfTimeEnabled());
    double_->setEnabled(state_.doubleTimeEnabled());
    const std::optional<QString> warning = state_.barCountWarning();
    // A hidden label gives up its place in the column, so the sheet grows and shrinks as the
    // warning comes and goes.
    warning_->setVisible(warning.has_value());
    warning_->setText(warning.value_or(QString()));
    // Depends on the model and not on the draft: the note turns on whether the chord book already
    // has bars when refresh() runs.
    const std::optional<QString> replaces = ChordReviewState::replaceNote(!model_.chordBook.bars().empty());
    replaces_->setVisible(replaces.has_value());
    replaces_->setText(replaces.value_or(QString()));
    use_->setEnabled(state_.useEnabled());
}

void ChordReviewView::use() {
    // The method is public and can be called without the button, so the button's disabled state
    // alone would not keep out a draft that is not ready.
    if (!state_.useEnabled()) return;
    // The model keeps the chords and clears the suggestion, which closes the sheet.
    model_.useChords(state_.suggestion, state_.draft, state_.following);
}

void ChordReviewView::cancel() {
    // Nothing is closed here; the change reaches follow() through the sheet's subscription, and
    // that ends the dialog.
    model_.chordSuggestion = std::nullopt;
}

ChordReviewSheet::ChordReviewSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("ChordReviewViewSheet"));
    setWindowTitle(QCoreApplication::translate("MainWindow", "Fretvane"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Ties the dialog's size to its content, so it adjusts when a note appears or a new view
    // replaces the old one.
    column->setSizeConstraint(QLayout::SetFixedSize);
    subscription_ = model_.chordSuggestion.subscribe([this] { follow(); });
    connect(this, &QDialog::finished, this, [this] {
        // Covers closing by Escape or the window's close button, where the suggestion is still
        // set. When follow() ended the dialog it is already empty, and the check avoids a second
        // change.
        if (model_.chordSuggestion()) model_.chordSuggestion = std::nullopt;
    });
    // Called once directly, so a suggestion set before the sheet existed opens it too.
    follow();
}

void ChordReviewSheet::follow() {
    const std::optional<ChordSuggestion>& suggestion = model_.chordSuggestion();
    if (!suggestion) {
        // done() emits finished while the suggestion is already empty, so the handler leaves the
        // model alone. The old view stays in view_ until the next suggestion replaces it.
        if (isVisible()) QDialog::done(QDialog::Rejected);
        return;
    }
    // A new suggestion starts a fresh review.
    if (view_ && view_->state().suggestion.id == suggestion->id && isVisible()) return;
    // Reached for a different id, or for any suggestion while the sheet is closed, so even the
    // same one starts over after closing. Deletion is put off because the call may come from one
    // of the old view's own handlers; hiding takes it out of the layout at once.
    if (view_) {
        view_->hide();
        view_->deleteLater();
    }
    view_ = new ChordReviewView(model_, *suggestion, this);
    layout()->addWidget(view_);
    // open() shows the sheet without blocking, so the caller that set the suggestion carries on.
    // If it is already visible, only the view inside has changed.
    if (!isVisible()) open();
}

} // namespace fv
