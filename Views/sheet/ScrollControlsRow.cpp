/*
 * Builds the sheet's strip of scroll controls and keeps it in step with the model. Data runs one
 * way round: a click or slider move writes to the model or the book, the watched fields call
 * refresh, and refresh sets the faces, tips and visibility again from the current state. The two
 * menus are filled only as they open. Clearing the alignment takes a detour through the page's
 * confirmingClear flag, which opens and closes a message box. The chips share one painted button
 * class, described by a Face value.
 */
#include "sheet/ScrollControlsRow.h"

#include "core/AppModel.h"
#include "kit/FocusRing.h"
#include "kit/IconButton.h"
#include "kit/Icons.h"
#include "kit/MIDILearnable.h"
#include "kit/RoundedFill.h"
#include "kit/Theme.h"
#include "sheetpage/FollowChip.h"
#include "sheetpage/ScrollControls.h"
#include "sheetpage/SheetPageState.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace fv {

namespace {

constexpr double kChipPad = 9;
constexpr double kChipGap = 5;
constexpr double kChevron = 8;
constexpr int kSpeedTicks = 100; // slider steps per line a minute: the speed moves without steps

QFont chipFont() {
    return Theme::font(11, QFont::Bold);
}

double advance(const QFont& font, const QString& text) {
    // Rounded up to a whole pixel, so a chip sized from this sum does not cut the last letter.
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

// A symbol that takes no clicks.
class Symbol : public QWidget {
public:
    Symbol(QString name, double size, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), size_(size) {
        setFixedSize(int(std::ceil(size)), 24);
        // Mouse events pass through to whatever lies beneath, so the symbol does not block the
        // row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Icons::paint(p, name_, QRectF(0, (height() - size_) / 2, size_, size_), Theme::secondary());
    }

private:
    QString name_;
    double size_;
};

// An empty box lets the chip size itself from its content; a given box fixes the size, whatever
// the content measures.
ChipButton::Face chipFace(const QString& symbol, double symbolSize, const QString& text, bool chevron,
                          ChipButton::Lit lit, QSize box = {}) {
    ChipButton::Face f;
    f.symbol = symbol;
    f.symbolSize = symbolSize;
    f.text = text;
    f.chevron = chevron;
    f.lit = lit;
    f.box = box;
    return f;
}

// The mark beside a chosen item, in the menu's own text colour.
QIcon checkmark(bool on, const QMenu& menu) {
    // An unchosen item gets a null icon. The colour is read from the menu's palette when the item
    // is made, which is each time the menu opens.
    return on ? Icons::icon(QStringLiteral("checkmark"), menu.palette().color(QPalette::WindowText))
              : QIcon();
}

} // namespace

// ---- ChipButton

ChipButton::ChipButton(QWidget* parent) : QToolButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With InstantPopup a chip that has a menu opens it on the press; one without a menu clicks as
    // usual.
    setPopupMode(QToolButton::InstantPopup);
}

void ChipButton::setFace(const Face& face) {
    // refresh sets every face on any watched change, so an equal face stops here and costs no new
    // layout or repaint.
    if (face == face_) return;
    face_ = face;
    // A face without text leaves the button's own text() as it was; painting reads face_.text, so
    // a symbol-only chip still draws no words.
    if (!face.text.isEmpty()) setText(face.text);
    updateGeometry();
    update();
}

// Inert differs from disabled: the chip keeps its full colours, since paintEvent dims only a
// disabled one, but it takes no presses and no keyboard focus.
void ChipButton::setInert(bool inert) {
    inert_ = inert;
    setCursor(inert ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setFocusPolicy(inert ? Qt::NoFocus : Qt::TabFocus);
}

void ChipButton::mousePressEvent(QMouseEvent* event) {
    if (inert_) {
        // Ignoring the press passes it to the parent and keeps the button from going down.
        event->ignore();
        return;
    }
    QToolButton::mousePressEvent(event);
}

// Adds the padding, the parts present and a gap between neighbours. A symbol of 10, text of 40 and
// a chevron make 18 + 10 + 40 + 8 + 2 * 5 = 86. The max keeps a face with no parts from
// subtracting a gap.
QSize ChipButton::sizeHint() const {
    if (!face_.box.isEmpty()) return face_.box;
    double w = 2 * kChipPad;
    int parts = 0;
    if (!face_.symbol.isEmpty()) w += face_.symbolSize, ++parts;
    if (!face_.text.isEmpty()) w += advance(chipFont(), face_.text), ++parts;
    if (face_.chevron) w += kChevron, ++parts;
    w += std::max(0, parts - 1) * kChipGap;
    return {int(std::ceil(w)), 24};
}

void ChipButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QColor fill = Theme::stroke();
    QColor ink = Theme::text();
    if (face_.lit == Lit::accent) {
        fill = Theme::accent();
        // On the solid accent fill the ink is black; accent ink would vanish into it.
        ink = QColor(Qt::black);
    } else if (face_.lit == Lit::tint) {
        fill = Theme::withOpacity(Theme::accent(), 0.16);
        ink = Theme::accent();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 6, 6);
    if (!isEnabled())
        ink = Theme::withOpacity(ink, 0.35);
    else if (isDown())
        ink = Theme::withOpacity(ink, 0.6);

    // The content centred: symbol, text, chevron.
    const double content = sizeHint().width() - (face_.box.isEmpty() ? 2 * kChipPad : 0);
    // Only a self-sized chip lays its parts out from x. In the 86 wide example the content is 68,
    // so the symbol starts at 9, the text at 9 + 10 + 5 = 24 and the chevron at 24 + 40 + 5 = 69,
    // ending 9 short of the edge. In a fixed box a lone symbol or the text is centred on the box
    // instead.
    double x = face_.box.isEmpty() ? (box.width() - content) / 2 : 0;
    const double h = box.height();
    const bool alone = face_.text.isEmpty() && !face_.chevron;
    if (!face_.symbol.isEmpty()) {
        const double s = face_.symbolSize;
        const double sx = alone ? (box.width() - s) / 2 : x;
        Icons::paint(p, face_.symbol, QRectF(sx, (h - s) / 2, s, s), ink);
        x += s + kChipGap;
    }
    if (!face_.text.isEmpty()) {
        p.setFont(chipFont());
        p.setPen(ink);
        const double w = face_.box.isEmpty() ? advance(chipFont(), face_.text) : box.width();
        // The extra pixel of width leaves room for rounding at the text's right edge.
        p.drawText(QRectF(face_.box.isEmpty() ? x : 0, 0, w + 1, h),
                   (face_.box.isEmpty() ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, face_.text);
        x += w + kChipGap;
    }
    if (face_.chevron)
        Icons::paint(p, QStringLiteral("chevron.down"), QRectF(x, (h - kChevron) / 2, kChevron, kChevron),
                     Theme::withOpacity(ink, 0.7));
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(face_.lit == Lit::accent ? QColor(Qt::black) : Theme::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        // Inset by half the 1.5 pen, so the whole ring falls inside the widget and is not clipped.
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
}

// ---- ScrollControlsRow

ScrollControlsRow::ScrollControlsRow(SheetPageState& page, QWidget* parent)
    : QWidget(parent), page_(page), model_(page.model) {
    setObjectName(QStringLiteral("ScrollControls"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(6);

    play_ = new ChipButton(this);
    play_->setObjectName(QStringLiteral("SheetPlay"));
    new MIDILearnable(model_, MIDITarget::action(MIDIAction::lyricsScroll), play_);
    row->addWidget(play_);

    rhythm_ = new ChipButton(this);
    rhythm_->setObjectName(QStringLiteral("RhythmScroll"));
    rhythm_->setAccessibleName(ScrollControls::rhythmAccessible());
    row->addWidget(rhythm_);

    // The tempo, tap and metre controls share one container, as the slider and its symbols do
    // below, so refresh can show or hide each group with one call.
    rhythmControls_ = new QWidget(this);
    auto* rhythmRow = new QHBoxLayout(rhythmControls_);
    rhythmRow->setContentsMargins(0, 0, 0, 0);
    rhythmRow->setSpacing(6);
    auto* stepper = new RoundedFill(Theme::stroke(), 6, rhythmControls_);
    auto* stepRow = new QHBoxLayout(stepper);
    stepRow->setContentsMargins(0, 0, 0, 0);
    stepRow->setSpacing(0);
    slower_ = IconButton::keyStep(QStringLiteral("minus"), ScrollControls::slowerHelp(), stepper);
    tempo_ = new QLabel(stepper);
    tempo_->setFont(chipFont());
    tempo_->setFixedSize(52, 24);
    tempo_->setAlignment(Qt::AlignCenter);
    QPalette tempoPal = tempo_->palette();
    tempoPal.setColor(QPalette::WindowText, Theme::text());
    tempo_->setPalette(tempoPal);
    faster_ = IconButton::keyStep(QStringLiteral("plus"), ScrollControls::fasterHelp(), stepper);
    stepRow->addWidget(slower_);
    stepRow->addWidget(tempo_);
    stepRow->addWidget(faster_);
    rhythmRow->addWidget(stepper);
    tap_ = new ChipButton(rhythmControls_);
    tap_->setFace(chipFace(QStringLiteral("hand.tap.fill"), 12, {}, false, ChipButton::Lit::off, {26, 24}));
    tap_->setToolTip(ScrollControls::tapHelp());
    tap_->setAccessibleName(ScrollControls::tapHelp());
    rhythmRow->addWidget(tap_);
    metre_ = new ChipButton(rhythmControls_);
    metre_->setObjectName(QStringLiteral("Metre"));
    metre_->setToolTip(ScrollControls::metreHelp());
    metreMenu_ = new QMenu(metre_);
    metre_->setMenu(metreMenu_);
    rhythmRow->addWidget(metre_);
    row->addWidget(rhythmControls_);

    speed_ = new QWidget(this);
    auto* speedRow = new QHBoxLayout(speed_);
    speedRow->setContentsMargins(0, 0, 0, 0);
    speedRow->setSpacing(6);
    speedRow->addWidget(new Symbol(QStringLiteral("tortoise.fill"), 10, speed_));
    slider_ = new QSlider(Qt::Horizontal, speed_);
    slider_->setObjectName(QStringLiteral("ScrollSpeed"));
    // The limits are cast to int before they are multiplied, so they have to be whole numbers for
    // the slider to reach them exactly.
    slider_->setRange(int(ScrollControls::kMinSpeed) * kSpeedTicks,
                      int(ScrollControls::kMaxSpeed) * kSpeedTicks);
    slider_->setFixedWidth(84);
    slider_->setAccessibleName(ScrollControls::speedAccessible());
    speedRow->addWidget(slider_);
    speedRow->addWidget(new Symbol(QStringLiteral("hare.fill"), 10, speed_));
    row->addWidget(speed_);

    chip_ = new ChipButton(this);
    chip_->setObjectName(QStringLiteral("FollowChip"));
    // Unlike the metre menu, this one is not attached here: refresh attaches it only while the
    // chip has the menu form.
    chipMenu_ = new QMenu(chip_);
    row->addWidget(chip_);

    AppModel* m = &model_;
    ChordBook* book = &page_.book;
    // The handlers hold plain pointers to the model and book, which must outlive the row; passing
    // this as context ends the connections with the row.
    connect(play_, &QAbstractButton::clicked, this, [m] { m->toggleSheetPlay(); });
    connect(rhythm_, &QAbstractButton::clicked, this, [book] { book->rhythmScroll = !book->rhythmScroll(); });
    connect(slower_, &QAbstractButton::clicked, this, [m] { ScrollControls::stepTempo(*m, -1); });
    connect(faster_, &QAbstractButton::clicked, this, [m] { ScrollControls::stepTempo(*m, +1); });
    connect(tap_, &QAbstractButton::clicked, this, [m] { m->tapTempo(); });
    connect(slider_, &QSlider::valueChanged, this, [this, book](int value) {
        // The flag tells the user's moves from those refresh makes, and only the user's are
        // written to the book.
        if (!settingSlider_) book->lyricsScrollSpeed = double(value) / kSpeedTicks;
    });
    connect(metreMenu_, &QMenu::aboutToShow, this, [this] { rebuildMetreMenu(); });
    connect(chipMenu_, &QMenu::aboutToShow, this, [this] { rebuildFollowMenu(); });

    // A generic lambda, because the watched fields hold different types; they all lead to the same
    // full refresh.
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    watch(book->lyricsScrolling);
    watch(book->rhythmScroll);
    watch(book->lyricsScrollSpeed);
    watch(book->rhythmBarsPerChord);
    watch(book->progression);
    watch(book->sync);
    watch(model_.transport.trackLoaded);
    watch(model_.transport.trackPlaying);
    watch(model_.trackPath);
    watch(model_.syncAnalysis);
    watch(page_.tapping);
    // This flag drives the message box and no face, so it has its own handler instead of refresh.
    subscriptions_.push_back(page_.confirmingClear.subscribe([this] { followConfirmation(); }));
    refresh();
}

ScrollControlsRow::~ScrollControlsRow() {
    // The subscriptions go first, so no change can call refresh during the rest of the teardown.
    // The box is a child of the window, not of the row, and has to be deleted by hand.
    subscriptions_.clear();
    if (confirmation_) confirmation_->deleteLater();
}

void ScrollControlsRow::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    refresh();
}

void ScrollControlsRow::refresh() {
    const ChordBook& book = page_.book;
    const PlayFace play = ScrollControls::playFace(model_);
    // A compact row drops the words and fixes the chip at 26 by 24; the accessible name below
    // keeps the words in both forms.
    play_->setFace(chipFace(play.symbol, 10, compact_ ? QString() : play.text, false,
                            play.lit ? ChipButton::Lit::accent : ChipButton::Lit::off,
                            compact_ ? QSize(26, 24) : QSize()));
    play_->setToolTip(play.help);
    play_->setAccessibleName(play.text);

    const bool rhythm = book.rhythmScroll();
    rhythm_->setFace(chipFace(QStringLiteral("metronome.fill"), 11, {}, false,
                              rhythm ? ChipButton::Lit::accent : ChipButton::Lit::off, {26, 24}));
    rhythm_->setToolTip(ScrollControls::rhythmHelp(rhythm));

    const ScrollSetting setting = ScrollControls::setting(page_);
    // The setting has a single value, so at most one of the two groups shows.
    rhythmControls_->setVisible(setting == ScrollSetting::rhythm);
    speed_->setVisible(setting == ScrollSetting::speed);
    const Progression& progression = book.progression();
    tempo_->setText(ScrollControls::tempoText(progression.bpm));
    metre_->setFace(chipFace({}, 0, ScrollControls::metreLabel(progression.beatsPerBar), false,
                             ChipButton::Lit::off, {30, 24}));
    const double speed = book.lyricsScrollSpeed();
    // Without this guard the slider would write its rounded, clamped value back: a speed of 2.347
    // becomes tick 235 and would return to the book as 2.35.
    settingSlider_ = true;
    slider_->setValue(int(
        std::lround(std::clamp(speed, ScrollControls::kMinSpeed, ScrollControls::kMaxSpeed) * kSpeedTicks)));
    settingSlider_ = false;
    slider_->setToolTip(ScrollControls::speedHelp(speed));

    const FollowChipFace chip = FollowChip::face(FollowInputs::of(page_));
    chip_->setVisible(chip.form != FollowForm::none);
    chip_->setFace(chipFace(chip.symbol, 10, chip.text, chip.chevron,
                            chip.lit ? ChipButton::Lit::tint : ChipButton::Lit::off));
    chip_->setToolTip(chip.help);
    chip_->setAccessibleName(chip.text);
    // The menu is taken off in the other forms, and the chip is made inert, so it only shows its
    // state.
    chip_->setMenu(chip.form == FollowForm::menu ? chipMenu_ : nullptr);
    chip_->setInert(chip.form != FollowForm::menu);
    // Groups and words may have come or gone, so the row shrinks or grows to its new size hint.
    adjustSize();
}

void ScrollControlsRow::rebuildMetreMenu() {
    metreMenu_->clear();
    AppModel* m = &model_;
    ChordBook* book = &page_.book;
    const ChordBook& b = page_.book;
    // Disabled actions serve as captions for the two lists.
    metreMenu_->addAction(ScrollControls::beatsHeader())->setEnabled(false);
    for (const MetreItem& item : ScrollControls::beatsItems(b.progression().beatsPerBar)) {
        // Both lists share MetreItem, whose value is fractional for the bars per chord; beats are
        // cast to whole numbers. The values are copied into the lambdas because the items are gone
        // once the loop ends.
        const int beats = int(item.value);
        metreMenu_->addAction(checkmark(item.checked, *metreMenu_), item.text, this,
                              [m, beats] { ScrollControls::chooseBeats(*m, beats); });
    }
    metreMenu_->addSeparator();
    metreMenu_->addAction(ScrollControls::lengthHeader())->setEnabled(false);
    for (const MetreItem& item : ScrollControls::lengthItems(b.rhythmBarsPerChord())) {
        const double bars = item.value;
        metreMenu_->addAction(checkmark(item.checked, *metreMenu_), item.text, this,
                              [book, bars] { book->rhythmBarsPerChord = bars; });
    }
}

void ScrollControlsRow::rebuildFollowMenu() {
    chipMenu_->clear();
    const FollowMenu menu = FollowChip::menu(FollowInputs::of(page_));
    AppModel* m = &model_;
    SheetPageState* page = &page_;
    chipMenu_->addAction(menu.header)->setEnabled(false);
    chipMenu_->addAction(checkmark(menu.tapping, *chipMenu_), menu.tapAlong, this,
                         [page] { page->tapping = !page->tapping(); });
    chipMenu_->addAction(menu.suggest, this, [m] { m->suggestSync(); })->setEnabled(menu.suggestEnabled);
    // Accept and discard come as a pair, and only when the menu carries text for accept.
    if (menu.accept) {
        chipMenu_->addSeparator();
        chipMenu_->addAction(*menu.accept, this, [m] { m->acceptSync(std::nullopt); });
        chipMenu_->addAction(menu.discard, this, [m] { m->discardSuggestions(); });
    }
    chipMenu_->addSeparator();
    // Nothing is cleared here: raising the flag brings up the question in followConfirmation.
    QAction* clear = chipMenu_->addAction(menu.clear, this, [page] { page->confirmingClear = true; });
    clear->setEnabled(menu.clearEnabled);
}

void ScrollControlsRow::followConfirmation() {
    // The flag can also be lowered elsewhere while the question is open, and then the box closes
    // with it.
    if (!page_.confirmingClear()) {
        if (confirmation_) confirmation_->close();
        return;
    }
    // One question at a time: raising the flag again leaves the open box as it is.
    if (confirmation_) return;
    auto* box = new QMessageBox(window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(ScrollControls::clearTitle());
    box->setInformativeText(ScrollControls::clearMessage());
    QPushButton* clear = box->addButton(ScrollControls::clearButton(), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(ScrollControls::cancelButton(), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    // Cancel is both the default and the escape button, so Return, Escape and closing the window
    // all leave the alignment alone.
    box->setEscapeButton(cancel);
    confirmation_ = box;
    SheetPageState* page = &page_;
    connect(box, &QMessageBox::finished, this, [page, box, clear] {
        // Compares the clicked button, since the result code of a custom button is not a fixed
        // value. Lowering the flag comes last and on either answer, so the menu item can raise it
        // again.
        if (box->clickedButton() == clear) ScrollControls::clearAlignment(*page);
        page->confirmingClear = false;
    });
    // open() returns at once and blocks only the parent window, so the answer arrives through
    // finished.
    box->open();
}

} // namespace fv
