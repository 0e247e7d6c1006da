/*
 * Builds the row that plays the progression and sets its tempo, metre and click, together with the
 * popup editor for the bars' text. Clicks call the model or open a popup and leave the row's own
 * display alone. The transport and the chord book then notify the subscriptions, and refresh()
 * writes the new state into the widgets. The editor works on a draft in its text field, which
 * reaches the model only through finish().
 */
#include "chords/ProgressionControls.h"

#include "chords/ChordList.h"
#include "chords/ProgressionRules.h"
#include "chords/SectionTitle.h"
#include "core/AppModel.h"
#include "kit/Icons.h"
#include "kit/MIDILearnable.h"
#include "kit/PopupPlace.h"
#include "kit/Theme.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>

namespace fv {
namespace {

// The texts are looked up in the context "ProgressionPanel", so their translations must be filed
// under that name and not under the classes here.
QString controlsTr(const char* text) {
    return QCoreApplication::translate("ProgressionPanel", text);
}

QFont labelFont() {
    return Theme::font(11, QFont::Bold);
}

// The tempo group's narrow − and + buttons.
class SmallButton : public QAbstractButton {
public:
    // The button shows a symbol and no text, so the help text also serves as its accessible name.
    SmallButton(const QString& symbol, const QString& help, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol) {
        setFixedSize(22, 24);
        setCursor(Qt::PointingHandCursor);
        // The button can be reached with Tab, but a click does not take the focus from another
        // widget.
        setFocusPolicy(Qt::TabFocus);
        setToolTip(help);
        setAccessibleName(help);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The symbol is centred in the fixed size: 6 + 10 + 6 = 22 across and 7 + 10 + 7 = 24
        // down.
        Icons::paint(p, symbol_, QRectF(6, 7, 10, 10), isDown() ? Theme::secondary() : Theme::text());
    }

private:
    QString symbol_;
};

// The metre's text button with its menu.
class MetreButton : public QAbstractButton {
public:
    explicit MetreButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(controlsTr("Beats in a bar"));
    }
    // The width follows the current text plus 8 pixels, so whoever changes the text must set the
    // size again, as refresh() does.
    QSize sizeHint() const override {
        const double w = QFontMetricsF(labelFont()).horizontalAdvance(text());
        return {int(std::ceil(w)) + 8, 24};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(labelFont());
        p.setPen(isDown() ? Theme::secondary() : Theme::text());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The tempo group's plate.
class TempoGroup : public QWidget {
public:
    explicit TempoGroup(QWidget* parent) : QWidget(parent) { setFixedHeight(24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(plate, Theme::grey(1.0, 0.07));
    }
};

// A Qt popup closes on a press outside it. Deleting it on close also clears the QPointer in
// ProgressionControls, which allows the next openEditor() to build a new one.
class EditorPopup : public QWidget {
public:
    explicit EditorPopup(QWidget* parent) : QWidget(parent, Qt::Popup) { setAttribute(Qt::WA_DeleteOnClose); }
};

} // namespace

// ---- Play button

PlayButton::PlayButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    playing_ = true; // so that the first setting below writes the title
    setPlaying(false);
}

void PlayButton::setPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    // The title must be set before the fixed size, because sizeHint() measures text().
    setText(ProgressionPanel::playTitle(playing));
    setAccessibleName(text());
    setToolTip(ProgressionPanel::playHelp(playing));
    setFixedSize(sizeHint());
    update();
}

QSize PlayButton::sizeHint() const {
    const double w = QFontMetricsF(labelFont()).horizontalAdvance(text());
    // Left padding 10, symbol 10, gap 5, title, right padding 10: a title 30 wide gives 65.
    // paintEvent() uses the same numbers, so change both together.
    return {int(std::ceil(10 + 10 + 5 + w + 10)), 24};
}

void PlayButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity holds for all that is drawn after it: plate, symbol and title.
    if (!isEnabled()) p.setOpacity(0.45);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(plate, playing_ ? Theme::accent() : Theme::grey(1.0, isDown() ? 0.16 : 0.07));
    const QColor ink = playing_ ? QColor(Qt::black) : Theme::text();
    Icons::paint(p, playing_ ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"),
                 QRectF(10, 7, 10, 10), ink);
    p.setFont(labelFont());
    p.setPen(ink);
    // The title starts after 10 + 10 + 5 = 25 and leaves 10 at the right, hence width less 35.
    p.drawText(QRectF(25, 0, width() - 35, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- Editor

ProgressionEditor::ProgressionEditor(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(new SectionTitle(controlsTr("CHORD PROGRESSION"), this));

    text_ = new QPlainTextEdit(this);
    QFont mono = Theme::font(15, Theme::kSemibold);
    QStringList families = mono.families();
    // The named family comes first and the theme's families stay behind it as fallbacks; the style
    // hint asks for a monospaced font if a substitute is needed.
    families.prepend(QStringLiteral("DejaVu Sans Mono"));
    mono.setFamilies(families);
    mono.setStyleHint(QFont::Monospace);
    text_->setFont(mono);
    text_->setFixedHeight(130);
    text_->setFrameShape(QFrame::NoFrame);
    text_->document()->setDocumentMargin(8);
    QPalette tp = text_->palette();
    tp.setColor(QPalette::Base, QColor(0, 0, 0, 89));
    text_->setPalette(tp);
    text_->setPlainText(QString::fromStdString(model.chordBook.progression().text));
    // The text field would handle Return and Escape itself, so the editor has to see its keys
    // first.
    text_->installEventFilter(this);
    column->addWidget(text_);

    auto* hint =
        new QLabel(controlsTr("One bar between each | . Two chords in a bar share it: Em C. Type % to "
                              "repeat the bar before.\nExample:  G | D | Em C | %"),
                   this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setFont(Theme::font(11, Theme::kSemibold));
    QPalette sp = hint->palette();
    sp.setColor(QPalette::WindowText, Theme::secondary());
    hint->setPalette(sp);
    column->addWidget(hint);

    auto* row = new QHBoxLayout;
    count_ = new QLabel(this);
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(Theme::font(11, Theme::kSemibold));
    count_->setPalette(sp);
    row->addWidget(count_);
    row->addStretch(1);
    cancel_ = new QPushButton(controlsTr("Cancel"), this);
    done_ = new QPushButton(controlsTr("Done"), this);
    cancel_->setAutoDefault(false);
    done_->setAutoDefault(false);
    done_->setToolTip(controlsTr("Ctrl+Return"));
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(done_, &QPushButton::clicked, this, [this] { finish(); });
    row->addWidget(cancel_);
    row->addWidget(done_);
    column->addLayout(row);

    // Counts the bars of the unsaved draft, not those stored in the model.
    auto recount = [this] {
        count_->setText(ProgressionPanel::barCountText(text_->toPlainText().toStdString()));
    };
    connect(text_, &QPlainTextEdit::textChanged, this, recount);
    // The text was filled in before the signal was connected, so the first count is made by hand.
    recount();
}

void ProgressionEditor::finish() {
    const std::string draft = text_->toPlainText().toStdString();
    // The draft is stored before the window closes, because closing the popup also disposes of
    // this editor.
    model_.storeProgressionDraft(draft);
    // An editor without a parent is its own window and is left open.
    if (window() != this) window()->close();
}

void ProgressionEditor::cancel() {
    // The draft is not passed on; it goes away with the popup.
    if (window() != this) window()->close();
}

bool ProgressionEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Key_Enter is the one on the numeric keypad. It carries a keypad modifier as well, so the
        // test below looks for the Ctrl bit instead of comparing all the modifiers.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & Qt::ControlModifier)) {
            finish();
            // Returning true keeps the text field from handling the key too.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The filter covers only the text field. Keys that Cancel or Done leave unused, when one of them
// has the focus, come up to here and act the same way.
void ProgressionEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        finish();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressionEditor::paintEvent(QPaintEvent*) {
    // A plain QWidget subclass does not paint a background of its own as a child, so the panel
    // colour is filled in here.
    QPainter(this).fillRect(rect(), Theme::panel());
}

// ---- Controls

ProgressionControls::ProgressionControls(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    play_ = new PlayButton(this);
    new MIDILearnable(model, MIDITarget::action(MIDIAction::progressionPlay), play_);
    // The choice between start and stop is made from the transport at the moment of the click, not
    // from the state the button shows.
    connect(play_, &QAbstractButton::clicked, this, [this] {
        if (model_.transport.progressionPlaying())
            model_.stopProgression();
        else
            model_.startProgression();
    });
    row->addWidget(play_);

    auto* tempo = new TempoGroup(this);
    auto* tempoRow = new QHBoxLayout(tempo);
    tempoRow->setContentsMargins(0, 0, 0, 0);
    tempoRow->setSpacing(0);
    slower_ = new SmallButton(QStringLiteral("minus"), controlsTr("Slower"), tempo);
    faster_ = new SmallButton(QStringLiteral("plus"), controlsTr("Faster"), tempo);
    tempo_ = new QLabel(tempo);
    tempo_->setTextFormat(Qt::PlainText);
    tempo_->setFont(labelFont());
    tempo_->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the buttons beside it in place when the number of digits changes.
    tempo_->setFixedWidth(56);
    // The tempo is read at the click, so repeated clicks add up from the stored value.
    connect(slower_, &QAbstractButton::clicked, this,
            [this] { model_.setTempo(model_.chordBook.progression().bpm - ProgressionPanel::kTempoStep); });
    connect(faster_, &QAbstractButton::clicked, this,
            [this] { model_.setTempo(model_.chordBook.progression().bpm + ProgressionPanel::kTempoStep); });
    tempoRow->addWidget(slower_);
    tempoRow->addWidget(tempo_);
    tempoRow->addWidget(faster_);
    row->addWidget(tempo);

    tap_ = new BarButton(QStringLiteral("hand.tap.fill"),
                         controlsTr("Tap along with the song a few times to set the tempo"), this);
    connect(tap_, &QAbstractButton::clicked, this, [this] { model_.tapTempo(); });
    row->addWidget(tap_);

    metre_ = new MetreButton(this);
    connect(metre_, &QAbstractButton::clicked, this, [this] {
        // popup() returns while the menu is still open, so the menu lives on the heap and deletes
        // itself when it closes.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Each action captures its own beats by value, since the loop is over long before an entry
        // is chosen.
        for (int beats : ProgressionPanel::kBeatChoices)
            connect(menu->addAction(ProgressionPanel::beatChoiceText(beats)), &QAction::triggered, this,
                    [this, beats] { model_.setBeatsPerBar(beats); });
        menu->popup(metre_->mapToGlobal(QPoint(0, metre_->height())));
    });
    row->addWidget(metre_);

    // The tooltip is left empty because refresh() writes one that depends on whether the click is
    // on.
    click_ = new BarButton(QStringLiteral("metronome.fill"), QString(), this);
    click_->setAccessibleName(controlsTr("Metronome click"));
    connect(click_, &QAbstractButton::clicked, this,
            [this] { model_.setClick(!model_.chordBook.progression().click); });
    row->addWidget(click_);

    pencil_ = new BarButton(QStringLiteral("pencil"), controlsTr("Type or change the song's bars"), this);
    connect(pencil_, &QAbstractButton::clicked, this, [this] { openEditor(); });
    row->addWidget(pencil_);

    // The watched fields may have different types, so the helper is generic. The subscriptions are
    // kept in the object, and each change refreshes the whole row.
    auto watch = [&](const auto& field) { subscriptions_.push_back(field.subscribe([this] { refresh(); })); };
    watch(model.transport.progressionPlaying);
    watch(model.chordBook.bars);
    watch(model.chordBook.progression);
    refresh();
}

ProgressionControls::~ProgressionControls() {
    // The pointer is null if the popup has already been deleted. Closing happens here while this
    // object's members still exist.
    if (popup_) popup_->close();
}

void ProgressionControls::refresh() {
    const Progression& p = model_.chordBook.progression();
    play_->setPlaying(model_.transport.progressionPlaying());
    // With no bars the play button is disabled and drawn faint.
    play_->setEnabled(!model_.chordBook.bars().empty());
    tempo_->setText(ProgressionPanel::tempoText(p.bpm));
    metre_->setText(ProgressionPanel::metreText(p.beatsPerBar));
    metre_->setAccessibleName(metre_->text());
    // Comes after setText(), because the size is taken from the new text.
    metre_->setFixedSize(metre_->sizeHint());
    click_->setLit(p.click);
    click_->setToolTip(ProgressionPanel::clickHelp(p.click));
}

void ProgressionControls::openEditor() {
    // Only one editor can be open at a time.
    if (popup_) return;
    auto* popup = new EditorPopup(this);
    auto* editor = new ProgressionEditor(model_, popup);
    editor->adjustSize();
    // Takes the larger width and the larger height of the two: a hint of 440 by 250 and a size of
    // 440 by 260 give 440 by 260.
    popup->setFixedSize(editor->sizeHint().expandedTo(editor->size()));
    // The popup has no layout, so the editor is sized to fill it by hand.
    editor->resize(popup->size());
    // Under the pencil, or over it when the window has no room below: Cancel and Done stay in reach.
    popup->move(PopupPlace::place(pencil_, pencil_->rect(), popup->size(), 4, PopupPlace::Across::right));
    popup_ = popup;
    popup->show();
    // The focus goes to the text field once the popup is shown, so typing can start at once.
    editor->text()->setFocus();
}

ProgressionEditor* ProgressionControls::editor() const {
    return popup_ ? popup_->findChild<ProgressionEditor*>() : nullptr;
}

} // namespace fv
