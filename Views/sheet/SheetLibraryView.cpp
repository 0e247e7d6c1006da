/*
 * Paints the library's listing by hand and ties it to the library state and the app model. The
 * view subscribes to the search text, the library and several model fields, and a change in one of
 * them runs its refresh, which brings the search field and tool tips up to date and has the list
 * fetch a new listing. The list turns that listing into boxes, and painting, tool tips, the cursor
 * and clicks all read those same boxes. A click goes back to the state as a path. The popover
 * wraps the view and tells the model when it is hidden, unless it was closed quietly.
 */
#include "sheet/SheetLibraryView.h"

#include "core/AppModel.h"
#include "kit/Icons.h"
#include "kit/Theme.h"

#include <QBoxLayout>
#include <QDir>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

// A row's text starts at 12 + 16 + 8 = 36, so in a list 380 wide it has 380 - 36 - 12 = 332 for
// the name and the folder together.
constexpr double kPad = 12;
constexpr double kRowHeight = 26;
constexpr double kSpacing = 2;
constexpr double kIconWidth = 16;
constexpr double kIconSize = 11;
constexpr double kGap = 8;

QFont headingFont() {
    QFont f = Theme::font(11, Theme::kHeavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return f;
}

QFont noticeFont() {
    return Theme::font(11, Theme::kSemibold);
}

QFont nameFont(bool bold) {
    return Theme::font(12, bold ? QFont::Bold : QFont::Normal);
}

QFont folderFont() {
    return Theme::font(11, Theme::kSemibold);
}

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Theme::stroke());
    line->setPalette(pal);
    return line;
}

// The name and the folder fitted into `width`: the folder gives up its room first, both cut in the
// middle.
std::pair<QString, QString> fittedRow(const SheetLibraryRow& row, double width) {
    // These must be the fonts paintEvent draws with, bold for a sheet on screen, or the measured
    // fit would not match what is painted.
    const QFontMetricsF names(nameFont(row.onScreen));
    const QFontMetricsF folders(folderFont());
    const double nameWidth = names.horizontalAdvance(row.name);
    if (!row.folder) return {names.elidedText(row.name, Qt::ElideMiddle, width), QString()};
    const double folderWidth = folders.horizontalAdvance(*row.folder);
    // With a width of 332 and a name of 200, a folder of 100 needs 308 and stays whole; one of 150
    // needs 358 and is cut to 332 - 200 - 8 = 124.
    if (nameWidth + kGap + folderWidth <= width) return {row.name, *row.folder};
    const double room = width - nameWidth - kGap;
    // With no room for an ellipsis and 2 more, or when the room is negative because the name alone
    // is too wide, the folder is dropped and the name gets the full width.
    if (room >= folders.horizontalAdvance(QStringLiteral("…")) + 2)
        return {row.name, folders.elidedText(*row.folder, Qt::ElideMiddle, room)};
    return {names.elidedText(row.name, Qt::ElideMiddle, width), QString()};
}

} // namespace

// ---- SheetLibraryList

SheetLibraryList::SheetLibraryList(SheetLibraryState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change over a row.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

// The listing is kept as a member so that a resize can lay it out again without asking the state.
// The explicit update matters when the height stays the same, because then no resize brings a
// repaint.
void SheetLibraryList::refresh() {
    listing_ = state_.listing();
    layOut();
    update();
}

// Rebuilds the items from listing_, with y as the running bottom edge. It runs on a resize too,
// since the boxes and the wrapped notice depend on the width. Pointers got from rowAt are invalid
// afterwards.
void SheetLibraryList::layOut() {
    items_.clear();
    const double width = std::max(0, this->width());
    double y = 8;
    bool first = true;
    // The spacing goes in front of each item but the first, so neighbouring rows start 26 + 2 = 28
    // apart.
    auto place = [&](Item item, double height) {
        if (!first) y += kSpacing;
        first = false;
        item.box = QRectF(0, y, width, height);
        y += height;
        items_.push_back(std::move(item));
    };
    // The 8 above and 2 below the text are the same 10 that paintEvent takes off a heading's box;
    // change them together.
    const double headingHeight = 8 + QFontMetricsF(headingFont()).height() + 2;
    auto heading = [&](const QString& text) {
        Item item;
        item.kind = Item::Kind::heading;
        item.text = text;
        place(std::move(item), headingHeight);
    };
    auto rows = [&](const std::vector<SheetLibraryRow>& list) {
        for (const SheetLibraryRow& row : list) {
            Item item;
            item.kind = Item::Kind::row;
            item.row = row;
            place(std::move(item), kRowHeight);
        }
    };
    // The recent heading disappears with its rows, while the folder heading stays even over an
    // empty list.
    if (!listing_.recent.empty()) {
        heading(SheetLibraryRules::recentTitle());
        rows(listing_.recent);
    }
    heading(listing_.folderTitle);
    // A notice takes the place of the folder's rows, which are then left out.
    if (listing_.notice) {
        Item item;
        item.kind = Item::Kind::notice;
        item.text = *listing_.notice;
        // The width is kept at 1 or more because the widget can be narrower than its two paddings.
        // The 1e6 height leaves wrapping free to take as many lines as it needs.
        const QRectF text = QFontMetricsF(noticeFont())
                                .boundingRect(QRectF(0, 0, std::max(1.0, width - 2 * kPad), 1e6),
                                              Qt::TextWordWrap | Qt::AlignLeft, item.text);
        place(std::move(item), 6 + std::ceil(text.height()) + 6);
    } else {
        rows(listing_.others);
    }
    y += 8;
    // setFixedHeight can resize the widget and so call layOut again. Because height_ is stored
    // first, that inner call finds the same rounded height and stops. Whole pixels are compared:
    // 300.2 and 300.9 both give 301 and cause no resize.
    if (int(std::ceil(y)) != int(std::ceil(height_))) {
        height_ = y;
        setFixedHeight(int(std::ceil(y)));
    }
}

// Headings, the notice and the gaps between rows give null. The pointer leads into items_ and
// lasts only until the next layOut.
const SheetLibraryList::Item* SheetLibraryList::rowAt(const QPointF& at) const {
    for (const Item& item : items_)
        if (item.kind == Item::Kind::row && item.box.contains(at)) return &item;
    return nullptr;
}

QSize SheetLibraryList::sizeHint() const {
    return {SheetLibraryView::kWidth, int(std::ceil(height_))};
}

bool SheetLibraryList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Handing over the row's box lets Qt take the tip down once the pointer leaves that row.
        if (const Item* item = rowAt(help->pos()))
            QToolTip::showText(help->globalPos(), item->row.path, this, item->box.toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void SheetLibraryList::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = QRectF(event->rect());
    for (const Item& item : items_) {
        if (!item.box.intersects(exposed)) continue;
        const QRectF box = item.box;
        switch (item.kind) {
        case Item::Kind::heading:
            p.setFont(headingFont());
            p.setPen(Theme::secondary());
            p.drawText(QRectF(kPad, box.top() + 8, box.width() - 2 * kPad, box.height() - 10),
                       Qt::AlignLeft | Qt::AlignVCenter, item.text);
            break;
        case Item::Kind::notice:
            p.setFont(noticeFont());
            p.setPen(Theme::secondary());
            p.drawText(box.adjusted(kPad, 6, -kPad, -6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                       item.text);
            break;
        case Item::Kind::row: {
            const SheetLibraryRow& row = item.row;
            const double mid = box.center().y();
            // The icon is centred in its 16 wide column: 12 + (16 - 11) / 2 = 14.5 from the left.
            Icons::paint(
                p, row.onScreen ? QStringLiteral("doc.text.fill") : QStringLiteral("doc.text"),
                QRectF(kPad + (kIconWidth - kIconSize) / 2, mid - kIconSize / 2, kIconSize, kIconSize),
                row.onScreen ? Theme::accent() : Theme::secondary());
            const double x = kPad + kIconWidth + kGap;
            const double room = box.width() - x - kPad;
            const auto [name, folder] = fittedRow(row, room);
            p.setFont(nameFont(row.onScreen));
            p.setPen(Theme::text());
            p.drawText(QRectF(x, box.top(), room, box.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
            // Empty means either no folder or no room for it. Name and folder share one rectangle,
            // aligned to opposite sides; fittedRow has kept the gap between them.
            if (!folder.isEmpty()) {
                p.setFont(folderFont());
                p.setPen(Theme::secondary());
                p.drawText(QRectF(x, box.top(), room, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                           folder);
            }
            break;
        }
        }
    }
}

void SheetLibraryList::mouseMoveEvent(QMouseEvent* event) {
    setCursor(rowAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void SheetLibraryList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        if (const Item* item = rowAt(event->position())) {
            // Copied before the call: if opening changes a field the view watches, refresh
            // rebuilds items_ and `item` dangles.
            const QString path = item->row.path;
            state_.open(path);
            return;
        }
    QWidget::mouseReleaseEvent(event);
}

void SheetLibraryList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

// ---- SheetLibraryView

SheetLibraryView::SheetLibraryView(AppModel& model, QWidget* parent) : QWidget(parent), state_(model) {
    setObjectName(QStringLiteral("SheetLibrary"));
    // The popover reads this size right after construction to set its own.
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::panel());
    setPalette(pal);
    // Called before the subscriptions exist, because refresh uses the search field, the buttons
    // and the list, which are not built yet.
    state_.appear();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchBox = new QWidget(this);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 12, 12, 12);
    search_ = new QLineEdit(searchBox);
    search_->setObjectName(QStringLiteral("SheetSearch"));
    search_->setPlaceholderText(SheetLibraryRules::searchPrompt());
    search_->setClearButtonEnabled(true);
    searchRow->addWidget(search_);
    column->addWidget(searchBox);
    column->addWidget(divider(this));

    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, while the fixed height it sets itself makes it scroll.
    scroller_->setWidgetResizable(true);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->viewport()->setAutoFillBackground(false);
    list_ = new SheetLibraryList(state_);
    scroller_->setWidget(list_);
    column->addWidget(scroller_, 1);
    column->addWidget(divider(this));

    auto* bar = new QWidget(this);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(12, 12, 12, 12);
    auto button = [bar](const QString& title) {
        auto* b = new QPushButton(title, bar);
        b->setFont(Theme::font(11, Theme::kSemibold));
        b->setAutoDefault(false);
        return b;
    };
    openFile_ = button(SheetLibraryRules::openFile());
    openFile_->setToolTip(SheetLibraryRules::openFileHelp());
    showFolder_ = button(SheetLibraryRules::showFolder());
    changeFolder_ = button(SheetLibraryRules::changeFolder());
    buttons->addWidget(openFile_);
    buttons->addWidget(showFolder_);
    buttons->addStretch(1);
    buttons->addWidget(changeFolder_);
    column->addWidget(bar);

    // Typing only writes the state; the subscription to `search` then brings the new listing.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { state_.search = text; });
    connect(openFile_, &QPushButton::clicked, this, [this] { state_.openFile(); });
    connect(showFolder_, &QPushButton::clicked, this, [this] { state_.showFolder(); });
    connect(changeFolder_, &QPushButton::clicked, this, [this] { state_.changeFolder(); });

    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    watch(state_.search);
    watch(state_.library);
    watch(model.recentSheets);
    watch(model.sheetFolder);
    watch(model.sheetFile);
    watch(model.chordBook.lyrics);
    // Sets the folder tool tips for the first time.
    refresh();
}

SheetLibraryView::~SheetLibraryView() {
    // Dropped while the state and the widgets that refresh touches still exist.
    subscriptions_.clear();
}

void SheetLibraryView::refresh() {
    // Text typed by the user comes back here through the state. Setting it again would throw the
    // cursor to the end and clear the undo history, so equal text is left alone.
    if (search_->text() != state_.search()) search_->setText(state_.search());
    const QString folder = QDir::toNativeSeparators(state_.model.sheetFolder());
    showFolder_->setToolTip(SheetLibraryRules::showFolderHelp(folder));
    changeFolder_->setToolTip(SheetLibraryRules::changeFolderHelp(folder));
    list_->refresh();
}

// ---- SheetLibraryPopover

SheetLibraryPopover::SheetLibraryPopover(AppModel& model, QWidget* parent)
    : QWidget(parent, Qt::Popup), model_(model) {
    // Closing deletes the popover, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    view_ = new SheetLibraryView(model, this);
    column->addWidget(view_);
    setFixedSize(view_->size());
}

void SheetLibraryPopover::showUnder(QWidget* anchor) {
    // For an anchor 30 wide and a popover 380 wide, the left edge lies 15 - 190 = -175 from the
    // anchor's, and the top 2 below its foot.
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, anchor->height() + 2));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling under the lower one, which std::clamp
        // does not allow. On a screen smaller than the popover, the left and top edges win.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
    view_->searchField()->setFocus(Qt::PopupFocusReason);
}

void SheetLibraryPopover::closeQuietly() {
    // Must be set before close, which hides the popover and so runs hideEvent.
    quiet_ = true;
    close();
}

void SheetLibraryPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The flag is written only if it is still set, so a hide that follows its clearing does not
    // write it again.
    if (!quiet_ && model_.showSheetLibrary()) model_.showSheetLibrary = false;
}

} // namespace fv
