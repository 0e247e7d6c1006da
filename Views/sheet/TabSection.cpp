/*
 * Makes a tab block of the sheet editable: a TabInput lies over the TabBlockView and turns keys,
 * clicks and menu choices into callbacks, and a TabToolbar appears below while the block is being
 * written. The section wires both to TabEditor, which works on the shared TabEditing. The way back
 * is one subscription: each change of the edit runs refresh(), which sets the cursor, the keyboard
 * focus and the tool bar from it. Neither the input layer nor the tool bar changes the block
 * itself.
 */
#include "sheet/TabSection.h"

#include "core/AppModel.h"
#include "kit/DarkTheme.h"
#include "kit/FlowLayout.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "sheet/TabBlockView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace fv {
namespace {

QString say(const char* text) {
    return QCoreApplication::translate("TabEditor", text);
}

using Kind = TabAction::Kind;

struct MarkRow {
    // The title and help are untranslated source texts, passed through say() when a button is
    // made; the glyph is shown as it is.
    const char* title;
    const char* glyph;
    TabAction action;
    const char* help;
};

const std::vector<MarkRow>& markRows() {
    // Built on the first call and kept for the life of the program, so every tool bar shares the
    // same rows.
    static const std::vector<MarkRow> rows = {
        {"Hammer-on", "h", TabAction::type("h"), "Hammer-on to the next note (H)"},
        {"Pull-off", "p", TabAction::type("p"), "Pull-off to the next note (P)"},
        {"Slide up", "/", TabAction::type("/"), "Slide up to the next note (/)"},
        {"Slide down", "\\", TabAction::type("\\"), "Slide down to the next note (\\)"},
        {"Half bend", "b\u00BD", TabAction::bend(1), "Bend the note before the cursor up a half step"},
        {"Full bend", "b1", TabAction::bend(2),
         "Bend the note before the cursor up a whole step (B bends without saying how far)"},
        {"Release", "r", TabAction::of(Kind::release), "Let the bend back down (R)"},
        {"Vibrato", "~", TabAction::type("~"), "Vibrato (~). Press again for a longer one."},
        {"Dead note", "\u00D7", TabAction::type("x"), "A muted, dead note (X)"},
        {"Harmonic", "\u2039\u203A", TabAction::of(Kind::harmonic),
         "Make the note before the cursor a harmonic"},
        {"Tap", "t", TabAction::type("t"), "Tap the next note (T)"},
        {"Palm mute", "PM", TabAction::above("PM"),
         "Write PM above the strings. Dashes after it show how long it lasts."},
        {"Pinch harmonic", "PH", TabAction::above("PH"), "Write PH above the strings"},
        {"Let ring", "", TabAction::above("let ring"), "Write let ring above the strings"},
        {"Bar line", "|", TabAction::type("|"), "A bar line across every string (|)"},
    };
    return rows;
}

struct ToolRow {
    const char* title;
    // An icon's name, where a MarkRow has text to draw.
    const char* symbol;
    TabAction action;
    const char* help;
};

const std::vector<ToolRow>& toolRows() {
    static const std::vector<ToolRow> rows = {
        {"Open a Step", "plus", TabAction::of(Kind::insertColumn),
         "Open an empty step here on every string (Shift+Space)"},
        {"Close a Step", "minus", TabAction::of(Kind::removeColumn),
         "Take this step out of every string (Shift+Backspace)"},
        {"Add a Bar", "plus.rectangle", TabAction::of(Kind::appendBar), "Add an empty bar at the end"},
        {"Undo", "arrow.uturn.backward", TabAction::of(Kind::undo), "Undo (Ctrl+Z)"},
    };
    return rows;
}

// Buttons of the tool bar never take the keyboard from the block being written.
template <class Button> Button* unfocused(Button* b) {
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The tool row's buttons are the small size of the standard button.
QPushButton* small(QPushButton* b) {
    b->setFont(Theme::font(11, Theme::kSemibold));
    b->setIconSize(QSize(11, 11));
    // Measured after the font is set, as the width depends on it. A text 40.3 wide with an icon
    // gives 41 + 15 + 20 = 76; without an icon it gives 61.
    const double text = QFontMetricsF(b->font()).horizontalAdvance(b->text());
    b->setFixedSize(int(std::ceil(text)) + (b->icon().isNull() ? 0 : 15) + 20, 24);
    return unfocused(b);
}

} // namespace

// ---- TabInput

TabInput::TabInput(QWidget* parent) : QWidget(parent), beep([] { QApplication::beep(); }) {
    setFocusPolicy(Qt::StrongFocus);
    // With input methods off, the keys arrive as plain key events and not as composed text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setToolTip(say("Click to write in this tab"));
}

QString TabInput::addBelowTitle() {
    return say("Add Tab Below");
}
QString TabInput::deleteTitle() {
    return say("Delete Tab");
}

void TabInput::setActive(bool active) {
    setToolTip(active ? QString() : say("Click to write in this tab"));
    // Called on every refresh(), so an unchanged state must stop here; otherwise each cursor move
    // would queue another focus change.
    if (active == active_) return;
    active_ = active;
    // On the next turn, when a rebuilt sheet has put the block in its window.
    QTimer::singleShot(0, this, [this] {
        // active_ is read when the timer fires, not when it was set, so a quick switch on and off
        // ends in the last state. Giving up the focus here does not report a resignation, because
        // focusOutEvent() returns when active_ is false.
        if (active_ && window() && isVisible()) {
            if (!hasFocus()) setFocus(Qt::OtherFocusReason);
        } else if (!active_ && hasFocus()) {
            clearFocus();
        }
    });
}

bool TabInput::event(QEvent* event) {
    // Ctrl+Z and the editor's keys belong to the block before the window's shortcuts see them.
    if (event->type() == QEvent::ShortcutOverride && active_) {
        // Accepting the override makes Qt send the key on as an ordinary press, which reaches
        // keyPressEvent(), instead of triggering a shortcut. Keys that would only beep or pass are
        // not claimed, so shortcuts on them still work.
        auto* key = static_cast<QKeyEvent*>(event);
        if (TabEditor::isUndoKey(key->key(), key->modifiers()) ||
            TabEditor::key(key->key(), key->modifiers(), key->text()).kind == TabEditor::Key::Kind::act) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TabInput::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Taking the focus makes another block that was being written lose it, but that block reports
    // its loss on the next turn. The click below is thus handled first. The position needs no
    // conversion, because the layer starts at the view's own top left corner.
    setFocus(Qt::MouseFocusReason);
    onClick(event->position());
}

void TabInput::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setProperty(kDestructiveTitles, QStringList{deleteTitle()});
    QAction* add = menu.addAction(addBelowTitle());
    QAction* remove = menu.addAction(deleteTitle());
    // Copies: the section (and this layer) may be rebuilt by what the item does.
    const auto addBelow = onAdd;
    const auto deleteTab = onDelete;
    QAction* chosen = menu.exec(event->globalPos());
    // A menu closed without a choice returns null, which matches neither item.
    if (chosen == add)
        addBelow();
    else if (chosen == remove)
        deleteTab();
}

void TabInput::keyPressEvent(QKeyEvent* event) {
    // While it is not being written in, the block passes keys on to its parent, so they keep their
    // meaning for the rest of the window.
    if (!active_) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (TabEditor::isUndoKey(event->key(), event->modifiers())) {
        // perform() returns false when the action could not be carried out, for which the beep is
        // the only sign.
        if (!perform(TabAction::of(Kind::undo))) beep();
        return;
    }
    const TabEditor::Key key = TabEditor::key(event->key(), event->modifiers(), event->text());
    switch (key.kind) {
    case TabEditor::Key::Kind::pass:
        QWidget::keyPressEvent(event);
        return;
    case TabEditor::Key::Kind::beep:
        beep();
        return;
    case TabEditor::Key::Kind::act:
        if (!perform(key.action)) beep();
        return;
    }
}

void TabInput::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A menu or popup borrows the keyboard and gives it back; another window being brought forward leaves
    // this block the focus of its own window. Neither ends the writing.
    if (!active_ || event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Put off to the next turn so that whatever took the focus, such as a click in another block,
    // finishes first. With `this` as the context, the call is dropped if the layer is destroyed
    // before then.
    QTimer::singleShot(0, this, [this] { onResign(); });
}

bool TabInput::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab jump by bars while writing.
    return active_ ? false : QWidget::focusNextPrevChild(next);
}

// ---- TabMarkButton

TabMarkButton::TabMarkButton(const QString& title, const QString& glyph, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {
QFont glyphFont() {
    QFont f = Theme::font(12, QFont::Bold);
    // The first family installed is used, with the style hint as a last resort, so the glyphs stay
    // monospaced.
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    return f;
}
QFont titleFont() {
    return Theme::font(11, Theme::kSemibold);
}
} // namespace

QSize TabMarkButton::sizeHint() const {
    // The 16 is 8 of padding at either end. A title 50 wide with a glyph 7 wide gives 16 + 50 + 7
    // + 5 = 78. paintEvent() places its texts with the same 8 and 5, so these have to change
    // together.
    double w = 16 + QFontMetricsF(titleFont()).horizontalAdvance(text());
    if (!glyph_.isEmpty()) w += QFontMetricsF(glyphFont()).horizontalAdvance(glyph_) + 5;
    return {int(std::ceil(w)), 24};
}

void TabMarkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 6, 6);
    // Pressed is tested before hovered, since the pointer is normally over a pressed button too.
    p.fillPath(plate, Theme::grey(1, isDown() ? 0.14 : underMouse() ? 0.1 : 0.07));
    double x = 8;
    if (!glyph_.isEmpty()) {
        p.setFont(glyphFont());
        p.setPen(Theme::accent());
        const double w = QFontMetricsF(glyphFont()).horizontalAdvance(glyph_);
        // One point wider than measured, to leave room for rounding.
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, glyph_);
        x += w + 5;
    }
    p.setFont(titleFont());
    p.setPen(Theme::text());
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- TabToolbar

TabToolbar::TabToolbar(AppModel& model, std::function<bool(const TabAction&)> perform,
                       std::function<void()> onDelete, QWidget* parent)
    : QFrame(parent), model_(model), perform_(std::move(perform)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    marksArea_ = new QWidget(this);
    auto* flow = new FlowLayout(5, std::nullopt, marksArea_);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const MarkRow& row : markRows()) {
        auto* b = unfocused(new TabMarkButton(say(row.title), QString::fromUtf8(row.glyph), marksArea_));
        b->setToolTip(say(row.help));
        // Copied so that the handler owns its action.
        const TabAction action = row.action;
        connect(b, &QAbstractButton::clicked, this, [this, action] { perform_(action); });
        flow->addWidget(b);
        marks_.push_back(b);
    }
    column->addWidget(marksArea_);

    toolsArea_ = new QWidget(this);
    auto* tools = new QHBoxLayout(toolsArea_);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(5);
    for (const ToolRow& row : toolRows()) {
        auto* b = small(new QPushButton(Icons::icon(QString::fromLatin1(row.symbol), Theme::text()),
                                        say(row.title), this));
        b->setToolTip(say(row.help));
        const TabAction action = row.action;
        connect(b, &QPushButton::clicked, this, [this, action] { perform_(action); });
        // Adding the button to this layout makes it a child of toolsArea_, though it was created
        // with the tool bar as its parent.
        tools->addWidget(b);
        tools_.push_back(b);
    }
    tools->addSpacing(8);
    tools->addStretch(1);
    auto* remove = small(
        new QPushButton(Icons::icon(QStringLiteral("trash"), Theme::bad()), TabInput::deleteTitle(), this));
    QPalette warn = remove->palette();
    warn.setColor(QPalette::ButtonText, Theme::bad());
    remove->setPalette(warn);
    // The handler keeps its own copy of the callback, as the constructor's parameter is gone by
    // the time of a click.
    connect(remove, &QPushButton::clicked, this, [onDelete] { onDelete(); });
    tools->addWidget(remove);
    // Delete and then Done have to stay the last two entries of tools_: fitTo() finds the place
    // for the gap by counting back from the end.
    tools_.push_back(remove);
    auto* done = small(new QPushButton(say("Done"), this));
    done->setToolTip(say("Finish writing in this tab (Esc)"));
    // Done is an action like the others, so it ends the editing by the same path as the keys.
    connect(done, &QPushButton::clicked, this, [this] { perform_(TabAction::of(Kind::done)); });
    tools->addWidget(done);
    tools_.push_back(done);
    column->addWidget(toolsArea_);

    auto* help = new QLabel(helpText(), this);
    help->setWordWrap(true);
    help->setFont(Theme::font(11, Theme::kSemibold));
    QPalette secondary = help->palette();
    secondary.setColor(QPalette::WindowText, Theme::secondary());
    help->setPalette(secondary);
    column->addWidget(help);

    const auto showMarks = [this] {
        // Hiding or showing the marks changes the height, and that height is fixed, so it has to
        // be computed again each time.
        marksArea_->setVisible(model_.advanced());
        fitTo(width());
    };
    advancedWatch_ = model_.advanced.subscribe(showMarks);
    // The first call sets the starting state from the model; the subscription covers later
    // changes.
    showMarks();
}

QString TabToolbar::helpText() {
    return say(
        "Arrow keys move, numbers are frets, Space leaves a step empty, Tab jumps to the next bar. The top "
        "line takes words.");
}

void TabToolbar::fitTo(int width) {
    // The small controls stay in one row while it fits; a narrow sheet wraps them like the techniques.
    const bool wrap = width - 20 < toolsWidth();
    // The layout is rebuilt only when the mode flips, not at every width on the way.
    if (wrap != wrapped_) {
        wrapped_ = wrap;
        // A widget holds one layout at a time, so the old one has to go first. Deleting it leaves
        // the buttons alive as children of toolsArea_, ready to be added again in the same order.
        delete toolsArea_->layout();
        QLayout* tools = wrap ? static_cast<QLayout*>(new FlowLayout(5, std::nullopt, toolsArea_))
                              : static_cast<QLayout*>(new QHBoxLayout(toolsArea_));
        tools->setContentsMargins(0, 0, 0, 0);
        tools->setSpacing(5);
        for (std::size_t i = 0; i < tools_.size(); ++i) {
            // True just before Delete: with six buttons that is i = 4. The gap and the stretch
            // push Delete and Done to the right end, as in the constructor's row. A wrapping row
            // has neither.
            if (!wrap && i + 2 == tools_.size()) {
                auto* row = static_cast<QHBoxLayout*>(tools);
                row->addSpacing(8);
                row->addStretch(1);
            }
            tools->addWidget(tools_[i]);
        }
    }
    setFixedWidth(width);
    // Drops cached measures before asking for the height, which depends on the width because the
    // help text and the marks wrap.
    layout()->invalidate();
    setFixedHeight(layout()->totalHeightForWidth(width));
}

int TabToolbar::toolsWidth() const {
    // Allows 5 beside each button and 8 for the gap before Delete: with six buttons 8 + 30 = 38,
    // plus the widths the buttons ask for.
    int w = 8 + 5 * int(tools_.size());
    for (const QPushButton* b : tools_)
        w += b->sizeHint().width();
    return w;
}

// Compares with the text as shown, so the title has to be in the current language. The technique
// buttons are not searched; an unknown title gives null.
QPushButton* TabToolbar::button(const QString& title) const {
    for (QPushButton* b : tools_)
        if (b->text() == title) return b;
    return nullptr;
}

void TabToolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(panel, Theme::panel());
    p.strokePath(panel, QPen(Theme::stroke(), 1));
}

// ---- TabSection

TabSection::TabSection(AppModel& model, TabEditing& editing, int line, QWidget* parent)
    : QWidget(parent), model_(model), editing_(editing), line_(line) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Keeps the section's minimum size at what the layout needs, so it grows when the tool bar
    // appears.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    // As tall as the block and its tool bar, never stretched by the rows around it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    view_ = new TabBlockView(this);
    view_->setBackground(Theme::background());
    column->addWidget(view_, 0, Qt::AlignLeft);
    // A child of the view, so it moves with it. Its size does not follow by itself, which is why
    // each method that can resize the view sets the geometry again.
    input_ = new TabInput(view_);

    input_->perform = [this](const TabAction& action) { return perform(action); };
    input_->onClick = [this](QPointF at) {
        // Where the click lands on the block as it is shown now, before anything else is finished.
        const TabCursor cell = view_->cursorAt(at);
        TabEditor::click(editing_, line_, cell, [this] { done(); });
    };
    input_->onResign = [this] { TabEditor::focusLost(editing_, line_, [this] { done(); }); };
    input_->onAdd = [this] {
        // onAdd may be unset, in which case the menu item does nothing.
        if (onAdd) onAdd();
    };
    input_->onDelete = [this] { remove(); };

    editWatch_ = editing_.edit.subscribe([this] { refresh(); });
    // Needed besides the subscription: a section created for a line that is already being edited
    // shows its cursor and tool bar from the start.
    refresh();
}

void TabSection::setBlock(const TabBlock& block) {
    // The section keeps its own copy because perform() hands the block to TabEditor along with the
    // line.
    block_ = block;
    // The view goes first: its new size and accessible texts are read just below.
    view_->setBlock(block);
    input_->setGeometry(view_->rect());
    // The layer takes the keyboard, so it is what a screen reader meets: it reads as the block.
    input_->setAccessibleName(view_->accessibleName());
    input_->setAccessibleDescription(view_->accessibleDescription());
}

void TabSection::setDrawingSize(double size) {
    view_->setDrawingSize(size);
    input_->setGeometry(view_->rect());
}

void TabSection::setAvailableWidth(double width) {
    width_ = width;
    view_->setAvailableWidth(width);
    input_->setGeometry(view_->rect());
    // The tool bar exists only while the block is being written; refresh() gives a new one the
    // width kept in width_.
    if (toolbar_) toolbar_->fitTo(int(width));
}

bool TabSection::perform(const TabAction& action) {
    // done() is passed along as the way to end the editing, should the action call for it. The
    // result tells the input layer whether to beep.
    return TabEditor::perform(editing_, line_, block_, action, [this] { done(); });
}

void TabSection::remove() {
    TabEditor::remove(editing_, line_);
}

void TabSection::done() {
    // An owner that sets onDone takes over the finishing completely; finish() is called here only
    // when there is none.
    if (onDone)
        onDone();
    else
        editing_.finish();
}

void TabSection::refresh() {
    const bool edited = editing_.editing(line_);
    // edit() is dereferenced only when this line is the one being edited; any other section shows
    // no cursor.
    view_->setTabCursor(edited ? std::optional<TabCursor>(editing_.edit()->cursor) : std::nullopt);
    // Comes after the cursor, because having one or not goes into the layout and may change the
    // view's size.
    input_->setGeometry(view_->rect());
    input_->setActive(edited);
    // The tool bar is made once when the editing starts and kept through later refreshes, such as
    // those of a moving cursor.
    if (edited && !toolbar_) {
        toolbar_ = new TabToolbar(
            model_, [this](const TabAction& action) { return perform(action); }, [this] { remove(); }, this);
        toolbar_->fitTo(int(width_));
        static_cast<QVBoxLayout*>(layout())->addWidget(toolbar_, 0, Qt::AlignLeft);
        toolbar_->show();
    } else if (!edited && toolbar_) {
        // Later: the tool bar may be the sender of what ended the editing.
        toolbar_->hide();
        toolbar_->deleteLater();
        // Cleared at once, though the deletion waits, so that editing which starts again before
        // then gets a new tool bar and setAvailableWidth() no longer reaches the old one.
        toolbar_ = nullptr;
    }
}

} // namespace fv
