/*
 * Lets the user browse and edit the song's chord list, with ChordBook as the shared state. Clicks,
 * menu actions and the picker write to the book, and the list's subscriptions react: a changed
 * chord list rebuilds the chips, a new selection or placing restyles them, the tab flag switches
 * what is shown, and pickerOpen opens or closes the popup. Chips hold an index into the book, so
 * they are replaced, not patched, when the list changes. Menu work that may replace the chips
 * therefore has to survive the deletion of the chip it came from.
 */
#include "chords/ChordList.h"

#include "chords/ChordListRules.h"
#include "chords/ChordPicker.h"
#include "chords/ProgressionBars.h"
#include "chords/ProgressionControls.h"
#include "core/AppModel.h"
#include "kit/FlowLayout.h"
#include "kit/Icons.h"
#include "kit/PopupPlace.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <cmath>

namespace fv {
namespace {

QString listTr(const char* text) {
    return QCoreApplication::translate("ChordList", text);
}

QFont tabFont() {
    QFont f = Theme::font(11, Theme::kHeavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return f;
}

QFont chipFont() {
    return Theme::font(16, QFont::Bold);
}

// "Add Chord": the accent plate with a plus and the title in black.
class AddButton : public QAbstractButton {
public:
    explicit AddButton(QWidget* parent) : QAbstractButton(parent) {
        setText(listTr("Add Chord"));
        setAccessibleName(text());
        setToolTip(listTr("Choose a chord to keep (Shift+Ctrl+K)"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        const double w = QFontMetricsF(Theme::font(11, QFont::Bold)).horizontalAdvance(text());
        // Left margin, plus symbol, gap, title, right margin: a title 60.2 wide gives 95.2,
        // rounded up to 96 so it isn't clipped. paintEvent starts the text at 10 + 10 + 5 = 25 to
        // match.
        return {int(std::ceil(10 + 10 + 5 + w + 10)), 24};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(plate, isDown() ? Theme::withOpacity(Theme::accent(), 0.8) : Theme::accent());
        Icons::paint(p, QStringLiteral("plus"), QRectF(10, 7, 10, 10), Qt::black);
        p.setFont(Theme::font(11, QFont::Bold));
        p.setPen(Qt::black);
        p.drawText(QRectF(25, 0, width() - 25 - 10, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The picker's popup: closing it by any means closes the picker in the book.
class PickerPopup : public QWidget {
public:
    PickerPopup(QWidget* parent, std::function<void()> onHide)
        : QWidget(parent, Qt::Popup), onHide_(std::move(onHide)) {
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // The callback is taken out before it runs, so it fires once at most: it changes
        // pickerOpen, which can lead back to closing this same popup.
        if (onHide_) std::exchange(onHide_, nullptr)();
    }

private:
    std::function<void()> onHide_;
};

} // namespace

// ---- Chip

ChordChip::ChordChip(ChordBook& book, int index, const Chord& chord, QWidget* parent)
    : QAbstractButton(parent), book_(book), index_(index), chord_(chord) {
    setText(QString::fromStdString(chord.display()));
    setAccessibleName(text());
    setToolTip(ListRules::chipHelp(chord));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChordChip::setState(bool selected, bool placing) {
    if (selected == selected_ && placing == placing_) return;
    selected_ = selected;
    placing_ = placing;
    update();
}

QSize ChordChip::sizeHint() const {
    const double w = QFontMetricsF(chipFont()).horizontalAdvance(text()) + 24;
    // Short names share a width of 46: text 20 wide needs 44 and gets 46, text 30.5 wide needs
    // 54.5 and gets 55.
    return {int(std::ceil(std::max(46.0, w))), 34};
}

void ChordChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // Inset by one pixel because the placing outline is 2 wide and centred on this path, so half
    // of it falls outside the plate and would be cut off at the widget's edge.
    plate.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    p.fillPath(plate, selected_ ? Theme::accent() : Theme::grey(1.0, isDown() ? 0.14 : 0.08));
    if (placing_) {
        p.setPen(QPen(Theme::grey(1.0, 0.9), 2));
        p.drawPath(plate);
    }
    p.setFont(chipFont());
    p.setPen(selected_ ? QColor(Qt::black) : Theme::text());
    p.drawText(rect(), Qt::AlignCenter, text());
}

void ChordChip::mousePressEvent(QMouseEvent* event) {
    // Kept in the chip's coordinates: it is both the start for the drag distance and the hot spot
    // that holds the pixmap under the pointer where it was grabbed.
    pressedAt_ = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void ChordChip::mouseMoveEvent(QMouseEvent* event) {
    // Without the left button, or within the platform's drag distance, the move stays a normal
    // button move and the release can still click.
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    // Lifts the button before the drag: it won't count as a click, and grab() below paints the
    // chip without its pressed shade.
    setDown(false);
    book_.dragged = chord_.text();
    auto* mime = new QMimeData;
    mime->setText(ListRules::dragText(chord_));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    drag->setHotSpot(pressedAt_);
    drag->exec(Qt::CopyAction);
}

// The entries capture the book and a copy of the index, never the chip, which the chosen action
// may delete. The place and the count decide through moveEnables which of the two moves can be
// chosen.
QMenu* ChordChip::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const int i = index_;
    ChordBook& book = book_;
    const int count = int(book.chords().size());
    const ListRules::MoveEnables moves = ListRules::moveEnables(i, count);
    // The actions run after the menu has closed: they rebuild the chips, this one included.
    auto later = [menu](std::function<void()> work) {
        // Queued on the menu's parent, so makeMenu has to be given one. The work runs from the
        // event loop after the click has been handled, and Qt drops it if that parent is gone by
        // then.
        return [menu, work = std::move(work)] {
            QMetaObject::invokeMethod(menu->parent(), work, Qt::QueuedConnection);
        };
    };
    QObject::connect(menu->addAction(listTr("Edit…")), &QAction::triggered, menu,
                     later([&book, i] { ListRules::openToEdit(book, i); }));
    QObject::connect(menu->addAction(listTr("Duplicate")), &QAction::triggered, menu,
                     later([&book, i] { book.duplicate(i); }));
    menu->addSeparator();
    QAction* left = menu->addAction(listTr("Move Left"));
    left->setEnabled(moves.left);
    QObject::connect(left, &QAction::triggered, menu, later([&book, i] { book.move(i, -1); }));
    QAction* right = menu->addAction(listTr("Move Right"));
    right->setEnabled(moves.right);
    QObject::connect(right, &QAction::triggered, menu, later([&book, i] { book.move(i, 1); }));
    menu->addSeparator();
    QObject::connect(menu->addAction(listTr("Remove")), &QAction::triggered, menu,
                     later([&book, i] { book.remove(i); }));
    return menu;
}

void ChordChip::contextMenuEvent(QContextMenuEvent* event) {
    // The chip's parent outlives the chip when the list is rebuilt, so it can carry the menu and
    // the queued work; a chip without a parent falls back to itself.
    QMenu* menu = makeMenu(parentWidget() ? parentWidget() : this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// ---- Tab

ListTab::ListTab(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ListTab::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QSize ListTab::sizeHint() const {
    const QFontMetricsF fm(tabFont());
    // Ten extra pixels of height leave room for the 2 pixel underline paintEvent draws at the
    // bottom: a font 14 high gives 24, with the line on rows 22 and 23.
    return {int(std::ceil(fm.horizontalAdvance(text()))), int(std::ceil(fm.height())) + 10};
}

void ListTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(tabFont());
    p.setPen(selected_ ? Theme::text() : Theme::withOpacity(Theme::secondary(), 0.7));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (selected_) p.fillRect(QRect(0, height() - 2, width(), 2), Theme::accent());
}

// ---- Bar button

BarButton::BarButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(help);
    setAccessibleName(help);
}

void BarButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

void BarButton::setLit(bool lit) {
    if (lit == lit_) return;
    lit_ = lit;
    update();
}

void BarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(plate, lit_ ? Theme::accent() : Theme::grey(1.0, isDown() ? 0.16 : 0.07));
    const QColor ink = lit_          ? QColor(Qt::black)
                       : isEnabled() ? Theme::text()
                                     : Theme::withOpacity(Theme::secondary(), 0.5);
    Icons::paint(p, symbol_, QRectF(6.5, 6.5, 11, 11), ink);
}

// ---- List

ChordList::ChordList(AppModel& model, bool scrolls, QWidget* parent)
    : QWidget(parent), model_(model), book_(model.chordBook) {
    setObjectName(QStringLiteral("ChordList"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    chordsTab_ = new ListTab(listTr("CHORDS"), this);
    progressionTab_ = new ListTab(listTr("PROGRESSION"), this);
    connect(chordsTab_, &QAbstractButton::clicked, this, [this] { book_.showsProgression = false; });
    connect(progressionTab_, &QAbstractButton::clicked, this, [this] { book_.showsProgression = true; });
    count_ = new QLabel(this);
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(Theme::font(11, QFont::Bold));
    QPalette cp = count_->palette();
    cp.setColor(QPalette::WindowText, Theme::secondary());
    count_->setPalette(cp);
    controls_ = new ProgressionControls(model, this);
    previous_ = new BarButton(QStringLiteral("chevron.left"), listTr("Previous chord (Ctrl+[)"), this);
    next_ = new BarButton(QStringLiteral("chevron.right"), listTr("Next chord (Ctrl+])"), this);
    connect(previous_, &QAbstractButton::clicked, this, [this] { book_.step(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { book_.step(1); });
    more_ = new BarButton(QStringLiteral("ellipsis"), listTr("More"), this);
    connect(more_, &QAbstractButton::clicked, this, [this] {
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* all = menu->addAction(listTr("Remove All Chords"));
        connect(all, &QAction::triggered, this, [this] { ListRules::removeAll(book_); });
        menu->popup(more_->mapToGlobal(QPoint(0, more_->height())));
    });
    add_ = new AddButton(this);
    connect(add_, &QAbstractButton::clicked, this, [this] { ListRules::openToAdd(book_); });
    for (QWidget* w : std::initializer_list<QWidget*>{chordsTab_, progressionTab_, count_})
        header->addWidget(w);
    header->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{controls_, previous_, next_, more_, add_})
        header->addWidget(w);
    column->addLayout(header);

    empty_ = new QLabel(ListRules::emptyText(), this);
    empty_->setTextFormat(Qt::PlainText);
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    empty_->setFont(Theme::font(12, Theme::kSemibold));
    empty_->setPalette(cp);
    // Ignoring the label's own width lets the text wrap to the list rather than force the list
    // wider.
    empty_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    column->addWidget(empty_, 1);

    chipHost_ = new QWidget;
    chipFlow_ = new FlowLayout(6);
    chipHost_->setLayout(chipFlow_);
    chipScroll_ = new QScrollArea(this);
    chipScroll_->setFrameShape(QFrame::NoFrame);
    chipScroll_->setWidgetResizable(true);
    chipScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    chipScroll_->viewport()->setAutoFillBackground(false);
    chipScroll_->setWidget(chipHost_);
    // Has to follow setWidget, as QScrollArea turns the widget's background filling on there; set
    // earlier, this would be undone.
    chipHost_->setAutoFillBackground(false);
    column->addWidget(chipScroll_, 1);

    bars_ = new ProgressionBars(model, scrolls, this);
    column->addWidget(bars_, 1);

    // Keeps each subscription in the member so it lasts as long as the list, whose this pointer
    // the reactions capture.
    auto watch = [&](const auto& field, auto&& reaction) {
        subscriptions_.push_back(field.subscribe(reaction));
    };
    watch(book_.chords, [this] {
        // Chips first, as their indexes may have shifted; refresh then updates the count and picks
        // the empty text or the chips.
        rebuildChips();
        refresh();
    });
    watch(book_.selection, [this] { refreshChips(); });
    watch(book_.placing, [this] { refreshChips(); });
    watch(book_.showsProgression, [this] { refresh(); });
    watch(book_.pickerOpen, [this] { showPicker(book_.pickerOpen()); });
    setCompact(false);
    rebuildChips();
    refresh();
}

ChordList::~ChordList() {
    // Closing here runs the popup's hide callback while the list's members are still usable. Left
    // to the base class, the child popup would be destroyed after them.
    if (popup_) popup_->close();
}

void ChordList::setCompact(bool compact) {
    compact_ = compact;
    layout()->setContentsMargins(16, compact ? 8 : 10, 16, compact ? 8 : 10);
    refreshChips();
}

std::vector<ChordChip*> ChordList::chips() const {
    return chips_;
}

void ChordList::rebuildChips() {
    for (ChordChip* chip : chips_) {
        // deleteLater waits for the event loop, so the old chip is taken out of the layout and
        // hidden now; otherwise it would sit among the new ones until then.
        chipFlow_->removeWidget(chip);
        chip->hide();
        chip->deleteLater(); // a chip's own menu or click may be what changed the list
    }
    chips_.clear();
    const std::vector<Chord>& chords = book_.chords();
    for (size_t i = 0; i < chords.size(); ++i) {
        auto* chip = new ChordChip(book_, int(i), chords[i], chipHost_);
        // The index is captured by value and stays valid until the next rebuild, which a change to
        // the chord list triggers. compact_ is read at the click, so setCompact needs no new
        // chips.
        connect(chip, &QAbstractButton::clicked, this,
                [this, i] { ListRules::chipClick(book_, int(i), compact_); });
        chipFlow_->addWidget(chip);
        chips_.push_back(chip);
    }
    refreshChips();
}

void ChordList::refreshChips() {
    for (ChordChip* chip : chips_)
        chip->setState(book_.selection() == chip->index(),
                       ListRules::chipPlacing(book_, chip->index(), compact_));
}

// Shows one body out of three: the bars on the progression tab, the empty text when the chords tab
// has count 0, and the chips otherwise. With 3 chords on the chords tab the chip area shows and
// the other two hide.
void ChordList::refresh() {
    const bool progression = book_.showsProgression();
    const int count = int(book_.chords().size());
    const ListRules::Header h = ListRules::header(progression, count);
    chordsTab_->setSelected(!progression);
    progressionTab_->setSelected(progression);
    count_->setVisible(h.count);
    count_->setText(QString::number(count));
    controls_->setVisible(h.controls);
    previous_->setVisible(h.arrows);
    next_->setVisible(h.arrows);
    more_->setVisible(h.more);
    add_->setVisible(h.addChord);
    bars_->setVisible(progression);
    empty_->setVisible(!progression && count == 0);
    chipScroll_->setVisible(!progression && count > 0);
}

ChordPicker* ChordList::picker() const {
    return popup_ ? popup_->findChild<ChordPicker*>() : nullptr;
}

// Follows pickerOpen in both directions. Done sets it false, this closes the popup, and the hide
// callback finds the flag already false and stops. A click outside hides the popup first; the
// callback then clears the flag, and the call back into here has nothing left to undo.
void ChordList::showPicker(bool open) {
    if (!open) {
        if (popup_) popup_->close();
        return;
    }
    if (popup_) return;
    // Read once at opening and copied into the commit action, so a commit works with the same
    // setup the picker was filled from.
    const ListRules::PickerSetup setup = ListRules::pickerSetup(book_);
    auto* popup = new PickerPopup(this, [this] {
        if (book_.pickerOpen()) book_.pickerOpen = false;
    });
    ChordPicker::Actions actions;
    actions.commit = [this, setup](const Chord& chord) { ListRules::commitPicked(book_, setup, chord); };
    actions.done = [this] { book_.pickerOpen = false; };
    auto* picker = new ChordPicker(model_, setup.initial, setup.actionTitle, actions, popup);
    picker->setFixedSize(picker->preferredSize());
    popup->setFixedSize(picker->size());
    // Under "Add Chord", or over it when the window has no room below.
    popup->move(PopupPlace::place(add_, add_->rect(), popup->size(), 4, PopupPlace::Across::right));
    // popup_ is a QPointer, so it turns null when the popup deletes itself after closing, and the
    // next opening builds a new picker.
    popup_ = popup;
    popup->show();
}

} // namespace fv
