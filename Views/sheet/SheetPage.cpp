/*
 * Builds the sheet page around one SheetPageState: the header, the rhythm bar, a stack of four
 * areas and a hint floating on top. Changes in the state, the chord book or the model run refresh,
 * which picks the area and sets what shows. A scrolling page puts the content in a scroll area and
 * takes keys and drops; a still one lays it out in a plain holder. Moves to a new or edited tab
 * wait for the event loop, so the change is dealt with before rows are measured. The page owns the
 * state, so its destructor first deletes parts that use it.
 */
#include "sheet/SheetPage.h"

#include "core/AppModel.h"
#include "kit/Theme.h"
#include "sheet/AutoScroller.h"
#include "sheet/HintCapsule.h"
#include "sheet/KeyCatcher.h"
#include "sheet/RhythmBarView.h"
#include "sheet/ScrollControlsRow.h"
#include "sheet/SheetContent.h"
#include "sheet/SheetHeaderBar.h"
#include "sheet/SongStartView.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace fv {

namespace {

// The context is part of the key for a translation; with another one the texts would no longer be
// found in the catalogue.
QString sheetText(const char* text) {
    return QCoreApplication::translate("LyricsView", text);
}

// These are indexes into area_, so they must follow the order in which the constructor adds its
// pages.
enum AreaPage { editorPage = 0, startingPage = 1, emptyPage = 2, sheetPage = 3 };

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Keeps QLabel from guessing that a text is rich text and reading parts of it as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// Web addresses are skipped, and missing data or data without URLs gives an empty list.
QStringList localFiles(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

// The still render's sheet: the rows at the height they need for the width, from the top; what runs past
// the page's foot is cut off rather than squeezed.
class StillSheet : public QWidget {
public:
    StillSheet(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
        content->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }
    bool event(QEvent* event) override {
        // The rows changed what they need.
        if (event->type() == QEvent::LayoutRequest) place();
        return QWidget::event(event);
    }

private:
    // Gives the content the larger of the holder's height and its own need. In a holder 600 high,
    // rows needing 450 get 600, and rows needing 900 get 900, of which the lowest 300 are clipped.
    // Wrapped rows grow as the width shrinks, so heightForWidth is asked first where there is one.
    void place() {
        const int w = width();
        const int needed =
            content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
        content_->setGeometry(0, 0, w, std::max(height(), needed));
    }
    QWidget* content_;
};

QFont monospaced(double points) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    // If the named font is not installed, the hint asks for another fixed-width one, which keeps
    // the strings of a tab lined up in the editor.
    f.setStyleHint(QFont::Monospace);
    // The size is set in whole pixels and a fraction is cut off: 14.9 gives 14.
    f.setPixelSize(int(points));
    return f;
}

} // namespace

// The state is made before the body runs because the header, the controls, the rhythm bar and the
// content all take a reference to it. The subscriptions come after the widgets, since their
// callbacks use them.
SheetPage::SheetPage(AppModel& model, bool scrolls, std::optional<int> highlight,
                     std::optional<LyricTarget> preview, QWidget* parent)
    : QWidget(parent), state_(std::make_unique<SheetPageState>(model, scrolls, highlight, preview)) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::background());
    setPalette(pal);
    // A still page takes no drops, and showEvent starts no keys for it either.
    setAcceptDrops(scrolls);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    headerSlot_ = new QWidget(this);
    headerSlot_->setObjectName(QStringLiteral("SheetHeaderSlot"));
    new QVBoxLayout(headerSlot_);
    headerSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    header_ = new SheetHeaderBar(*state_, headerSlot_);
    headerSlot_->layout()->addWidget(header_);
    controls_ = new ScrollControlsRow(*state_, header_->scrollSlot());
    header_->fillScrollSlot(controls_);
    column->addWidget(headerSlot_);
    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("SheetDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette stroke = divider->palette();
    stroke.setColor(QPalette::Window, Theme::stroke());
    divider->setPalette(stroke);
    column->addWidget(divider);
    rhythmSlot_ = new QWidget(this);
    rhythmSlot_->setObjectName(QStringLiteral("RhythmBarSlot"));
    new QVBoxLayout(rhythmSlot_);
    rhythmSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    rhythmBar_ = new RhythmBarView(*state_, rhythmSlot_);
    rhythmSlot_->layout()->addWidget(rhythmBar_);
    column->addWidget(rhythmSlot_);

    area_ = new QStackedWidget(this);
    area_->addWidget(makeEditor());
    startPage_ = new SongStartView(model, scrolls, makeStarters(nullptr), area_);
    area_->addWidget(startPage_);
    emptyState_ = makeEmptyState();
    area_->addWidget(emptyState_);
    content_ = new SheetContent(*state_, nullptr);
    // The sheet fills its own background, the page's colour: a scroll then moves what is drawn on screen
    // and paints only the strip it uncovers, rather than every visible row at every step.
    content_->setAutoFillBackground(true);
    content_->setPalette(pal);
    if (scrolls) {
        scroller_ = new QScrollArea(area_);
        scroller_->setObjectName(QStringLiteral("SheetScroller"));
        scroller_->setFrameShape(QFrame::NoFrame);
        scroller_->setWidgetResizable(true);
        scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller_->viewport()->setAutoFillBackground(false);
        scroller_->setWidget(content_);
        sheetHolder_ = scroller_;
        autoScroller_ = new AutoScroller(*state_, *scroller_, this);
    } else {
        sheetHolder_ = new StillSheet(content_, area_);
    }
    area_->addWidget(sheetHolder_);
    column->addWidget(area_, 1);

    // The sheet is laid out at the width offered to it, whatever its rows would like.
    (scroller_ ? scroller_->viewport() : sheetHolder_)->installEventFilter(this);

    hint_ = new HintCapsule(*state_, this);
    // The first callback says whether the page wants a key, the second acts on it. Catching starts
    // in showEvent and stops when the page is hidden or destroyed.
    keys_ = new KeyCatcher(
        this, [this](int key) { return state_->wantsKey(key); },
        [this](int key) { return state_->key(key); });

    SheetPageState& s = *state_;
    ChordBook& book = s.book;
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    watch(s.editing);
    watch(s.picked);
    watch(s.tapping);
    watch(book.sheet);
    watch(book.placing);
    watch(book.placementStays);
    watch(book.sync);
    watch(book.rhythmScroll);
    watch(book.lyricsScrolling);
    watch(book.progression);
    watch(model.currentSongID);
    watch(model.songs);
    watch(model.performanceMode);
    watch(model.syncAnalysis);
    watch(model.syncNotice);
    watch(model.trackPath);
    watch(model.transport.trackLoaded);
    // The scroll waits for the event loop, as the row may not be built when this runs.
    // scrollToNewTab clears the field afterwards, and the test keeps that from starting another
    // round.
    subscriptions_.push_back(s.newTab.subscribe([this] {
        if (state_->newTab()) QTimer::singleShot(0, this, [this] { scrollToNewTab(); });
    }));
    // Another sheet opens at its top.
    subscriptions_.push_back(s.arrivals.subscribe([this] {
        if (scroller_) scroller_->verticalScrollBar()->setValue(0);
    }));
    subscriptions_.push_back(s.tabEdit.subscribe([this] {
        const std::optional<TabEdit>& edit = state_->tabEdit();
        const std::optional<int> line = edit ? std::optional<int>(edit->line) : std::nullopt;
        if (line == editedLine_) return;
        editedLine_ = line;
        if (line) QTimer::singleShot(0, this, [this] { revealEditedTab(); });
    }));
    subscriptions_.push_back(s.draft.subscribe([this] {
        const QString text = QString::fromStdString(state_->draft());
        // Typing writes the draft, which comes back here. Setting the same text again would reset
        // the cursor and the undo history.
        if (editorText_->toPlainText() != text) editorText_->setPlainText(text);
    }));
    refresh();
}

SheetPage::~SheetPage() {
    // Stopped first, because the key callbacks read the state.
    keys_->stop();
    // These hold on to the state, which goes before the children.
    delete autoScroller_;
    delete controls_.data();
    delete rhythmBar_;
}

// Makes the editor without a parent; adding it to area_ gives it one. It also sets editorText_,
// which the draft subscription needs.
QWidget* SheetPage::makeEditor() {
    editor_ = new QWidget;
    editor_->setObjectName(QStringLiteral("SheetEditor"));
    auto* stack = new QVBoxLayout(editor_);
    stack->setContentsMargins(20, 14, 20, 14);
    stack->setSpacing(8);
    auto* help = label(
        sheetText("Put a chord in square brackets in front of its word: There [Am]is a [C]house. A line "
                  "like [Chorus] makes a heading. Chord lines above lyric lines are merged when you press "
                  "Done. Lines of tab (e|--0--2h3--|) are drawn as a tab."),
        Theme::font(11, Theme::kSemibold), Theme::secondary(), editor_);
    help->setWordWrap(true);
    stack->addWidget(help);
    editorText_ = new QPlainTextEdit(editor_);
    editorText_->setObjectName(QStringLiteral("SheetText"));
    editorText_->setFont(monospaced(14));
    editorText_->setFrameShape(QFrame::NoFrame);
    // An alpha of 89 out of 255 is a black of about 35 %, so the page's colour shows through.
    editorText_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: rgba(0, 0, 0, 89); border-radius: 8px; "
                       "padding: 8px; color: %1; }")
            .arg(Theme::text().name()));
    // Runs for text set by the program as well; the draft subscription then finds both equal and
    // the exchange ends.
    connect(editorText_, &QPlainTextEdit::textChanged, this,
            [this] { state_->draft = editorText_->toPlainText().toStdString(); });
    stack->addWidget(editorText_, 1);
    return editor_;
}

// Called once for the start page and once for the empty state, because a widget can sit in only
// one parent.
QWidget* SheetPage::makeStarters(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("SheetStarters"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto add = [&](const QString& title, std::function<void()> action) {
        auto* b = new QPushButton(title, row);
        // The action is moved into the connection, as `add` has long returned when the click
        // comes. With `row` as context, the connection ends when the row is deleted.
        connect(b, &QPushButton::clicked, row, [action = std::move(action)] { action(); });
        layout->addWidget(b);
    };
    add(sheetText("Paste Lyrics"), [this] {
        // Read at the click, so it is the clipboard's content at that moment; without a clipboard
        // an empty text is passed on.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        state_->pasteLyrics(clipboard ? clipboard->text() : QString());
    });
    add(sheetText("Type Them In"), [this] { state_->startEditing(); });
    add(sheetText("Add a Tab"), [this] { state_->addTab(std::nullopt); });
    add(sheetText("Open a Sheet…"), [this] { state_->openSheetLibrary(); });
    return row;
}

QWidget* SheetPage::makeEmptyState() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SheetEmptyState"));
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(12);
    stack->addWidget(
        label(sheetText("Nothing on the sheet yet"), Theme::font(20, QFont::Bold), Theme::text(), page));
    auto* body = label(
        sheetText("Paste the song's lyrics, then click any word to put a chord above it. Lyrics copied from "
                  "a chord site, with the chords on their own lines above the words, are lined up for you. "
                  "Tabs go on the same sheet: paste one, or add an empty one and write it in. A sheet you "
                  "already have as a file (ChordPro, or a chord sheet or tab saved as text) opens from the "
                  "sheet library, or drag it in here."),
        Theme::font(13, Theme::kSemibold), Theme::secondary(), page);
    body->setWordWrap(true);
    body->setMaximumWidth(520);
    stack->addWidget(body);
    auto* starters = new QHBoxLayout;
    starters->addWidget(makeStarters(page));
    starters->addStretch(1);
    stack->addLayout(starters);
    stack->addStretch(1);
    return page;
}

// Derives everything from the state as it is now, so it can run at any time after construction and
// as often as needed.
void SheetPage::refresh() {
    SheetPageState& s = *state_;
    switch (s.area()) {
    case SheetArea::editor:
        area_->setCurrentIndex(editorPage);
        break;
    case SheetArea::startPage:
        area_->setCurrentIndex(startingPage);
        break;
    case SheetArea::emptyState:
        area_->setCurrentIndex(emptyPage);
        break;
    case SheetArea::scrolling:
    // Both cases share one index because the constructor adds just one holder, a scroll area or a
    // still sheet.
    case SheetArea::still:
        area_->setCurrentIndex(sheetPage);
        break;
    }
    // The slots stay out of the way until what goes in them is built.
    headerSlot_->setVisible(!headerSlot_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    rhythmSlot_->setVisible(s.showsRhythmBar() &&
                            !rhythmSlot_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    // The attribute covers the content's children too, so while it is set no row sees the mouse.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, !s.rowsTakeClicks());
    hint_->refresh();
    placeHint();
}

// The hint is in no layout and is placed by hand. Its size is settled first because the centring
// uses it: a hint 200 wide on a page 800 wide goes to 300. Raising it keeps it above its siblings.
void SheetPage::placeHint() {
    hint_->adjustSize();
    hint_->move((width() - hint_->width()) / 2, int(SheetPageState::kHintTop));
    hint_->raise();
}

// Needs a scroller, which both callers check for. No start value is set, so the glide begins where
// the bar stands. The target is held to the bar's range: -50 on a bar from 0 to 900 ends at 0. The
// animation deletes itself when it stops.
void SheetPage::glideTo(int value) {
    QScrollBar* bar = scroller_->verticalScrollBar();
    auto* glide = new QPropertyAnimation(bar, "value", bar);
    glide->setDuration(200);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    glide->setEndValue(std::clamp(value, bar->minimum(), bar->maximum()));
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void SheetPage::scrollToNewTab() {
    const std::optional<int> line = state_->newTab();
    if (!line) return;
    // The new block with its tool bar is laid out before it is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* row = content_->row(*line);
    // Puts the row's middle in the middle of the viewport: a centre at 1000 in a viewport 600 high
    // scrolls to 700.
    if (row && scroller_) glideTo(row->geometry().center().y() - scroller_->viewport()->height() / 2);
    // Cleared even when no row was found, since revealEditedTab does nothing as long as it is set.
    state_->newTab = std::nullopt;
}

void SheetPage::revealEditedTab() {
    const std::optional<TabEdit>& edit = state_->tabEdit();
    // A block just added is brought to the middle instead.
    if (!edit || !scroller_ || state_->newTab()) return;
    // Pending layouts are carried out now, or the row's old position would be measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QWidget* row = content_->row(edit->line);
    if (!row || !row->isVisible()) return;
    const QScrollBar* bar = scroller_->verticalScrollBar();
    const std::optional<double> to = SheetPageState::reveal(row->y(), row->y() + row->height(), bar->value(),
                                                            scroller_->viewport()->height());
    // No value means the view stays where it is.
    if (to) glideTo(int(std::lround(*to)));
}

// Sees the resizes of the viewport, or of the still holder, before that widget does, and hands the
// new width to the content. The event is passed on, so the widget still gets its resize.
bool SheetPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) content_->setOfferedWidth(static_cast<QWidget*>(watched)->width());
    return QWidget::eventFilter(watched, event);
}

void SheetPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    state_->appear();
    if (state_->scrolls) keys_->start();
    // Runs after appear so that the page shows the state as that call left it.
    refresh();
}

void SheetPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising the window. The page
    // then keeps its keys and its state; only a hide by the program counts as leaving.
    if (event->spontaneous()) return;
    keys_->stop();
    state_->disappear();
}

void SheetPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHint();
}

// Accepts only while the text editor is closed and droppedSheet finds something among the local
// files.
void SheetPage::dragEnterEvent(QDragEnterEvent* event) {
    if (!state_->editing() && SheetPageState::droppedSheet(localFiles(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Repeats the test of dragEnterEvent, so the answer follows the editing state during the drag.
void SheetPage::dragMoveEvent(QDragMoveEvent* event) {
    if (!state_->editing() && SheetPageState::droppedSheet(localFiles(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The state makes the final decision, and its result tells the source of the drag whether the drop
// was taken.
void SheetPage::dropEvent(QDropEvent* event) {
    if (state_->drop(localFiles(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace fv
