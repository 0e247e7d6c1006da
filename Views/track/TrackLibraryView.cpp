/*
 * Lists tracks in up to three sections and rebuilds all the rows whenever something they depend on
 * changes. list() refills the cached folder listing and clips, while rebuild() filters those
 * caches by the search text and makes fresh row widgets. Model changes arrive through a zero timer
 * that merges several into one rebuild; typing in the search field rebuilds directly. Since rows
 * are thrown away each time, the rename state lives in renaming_ and newName_, and row() uses it
 * to choose between a normal row and an editing one.
 */
#include "track/TrackLibraryView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/IconButton.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "track/PopoverParts.h"
#include "track/TrackLibraryRules.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>

namespace fv {
namespace {

// The text is decoded as UTF-8 because some of the strings passed in contain an ellipsis
// character.
QString localized(const char* english) {
    return LK(QString::fromUtf8(english));
}

// The play part of a row: icon, name, trim mark and detail, over the whole width; a click loads.
class RowButton final : public QAbstractButton {
public:
    RowButton(TrackLibrary::Row row, QWidget* parent) : QAbstractButton(parent), row_(std::move(row)) {
        setObjectName(QStringLiteral("LibraryRow"));
        setCursor(Qt::PointingHandCursor);
        // A row takes no keyboard focus, so clicking one does not pull it out of the search field.
        setFocusPolicy(Qt::NoFocus);
        setToolTip(row_.help);
        setAccessibleName(row_.name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(26);
    }
    const TrackLibrary::Row& face() const { return row_; }
    QSize sizeHint() const override { return {200, 26}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) p.fillRect(rect(), Theme::grey(1.0, isDown() ? 0.08 : 0.04));
        double x = 12;
        const double mid = height() / 2.0;
        const QColor tint = row_.current ? Theme::accent() : Theme::secondary();
        Icons::paint(p, row_.symbol, QRectF(x + 2, mid - 6, 12, 12), tint);
        x += 16 + 8;
        // The detail gives way first, then the name is elided in the middle.
        const QFont nameFont = Theme::font(12, row_.current ? QFont::Bold : QFont::Normal);
        const QFont detailFont = Theme::font(11, Theme::kSemibold);
        // What is left after the icon, which ends at x = 36, and a margin of 4. In a row 300 wide
        // that is 260, and a trimmed track gives up another 17 for the scissors and their gap,
        // leaving 243 for the name.
        const double room = width() - x - 4;
        const double scissors = row_.trimmed ? 9 + 8 : 0;
        QFontMetricsF nameMetrics(nameFont), detailMetrics(detailFont);
        const double nameWidth = nameMetrics.horizontalAdvance(row_.name);
        double nameRoom = std::max(0.0, room - scissors);
        QString detail;
        if (row_.detail) {
            const double left = nameRoom - nameWidth - 8;
            // The detail is dropped unless more than 12 remains after the name and a gap of 8.
            // With 243 of room, a name 200 wide leaves 35, so the detail is shown, elided if
            // needed; a name 230 wide leaves 5, so there is none.
            if (left > 12) detail = detailMetrics.elidedText(*row_.detail, Qt::ElideRight, left);
        }
        const QString name = nameMetrics.elidedText(row_.name, Qt::ElideMiddle, nameRoom);
        p.setFont(nameFont);
        p.setPen(Theme::text());
        const double drawn = nameMetrics.horizontalAdvance(name);
        p.drawText(QRectF(x, 0, drawn + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
        x += drawn + 8;
        if (row_.trimmed) {
            // Remembers where the mark was drawn, grown by 3 on each side to 15 by 15 so that it
            // is easier to point at. event() tests the pointer against it; until the first paint
            // it is empty and matches nothing.
            scissors_ = QRectF(x, mid - 4.5, 9, 9).adjusted(-3, -3, 3, 3);
            Icons::paint(p, QStringLiteral("scissors"), QRectF(x, mid - 4.5, 9, 9), Theme::secondary());
            x += 9 + 8;
        }
        if (!detail.isEmpty()) {
            p.setFont(detailFont);
            p.setPen(Theme::secondary());
            p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, detail);
        }
    }
    bool event(QEvent* e) override {
        // The scissors carry their own help.
        if (e->type() == QEvent::ToolTip && scissors_.contains(static_cast<QHelpEvent*>(e)->pos())) {
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                               localized("Trimmed: only part of this file is played"), this);
            // Returning here keeps the row's general tip from replacing this one.
            return true;
        }
        return QAbstractButton::event(e);
    }
    void enterEvent(QEnterEvent* e) override {
        QAbstractButton::enterEvent(e);
        // paintEvent() reads underMouse() for the hover wash, so entering and leaving must each
        // ask for a repaint.
        update();
    }
    void leaveEvent(QEvent* e) override {
        QAbstractButton::leaveEvent(e);
        update();
    }

private:
    TrackLibrary::Row row_;
    QRectF scissors_;
};

} // namespace

// Builds the fixed frame: search field, scrolling list and foot buttons. The order matters at the
// end, because rebuild() reads search_ and fills rows_, so both must exist before list() is
// called.
TrackLibraryView::TrackLibraryView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("TrackLibraryView"));
    setFixedSize(kSize);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::panel());
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("LibrarySearch"));
    search_->setPlaceholderText(localized("Search tracks"));
    search_->setClearButtonEnabled(true);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 12, 12, 12);
    top->addWidget(search_);
    column->addLayout(top);
    // Each change of the text filters the cached lists again without reading the folder.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });

    auto line = [this] {
        auto* rule = new QWidget(this);
        rule->setFixedHeight(1);
        rule->setAutoFillBackground(true);
        QPalette p = rule->palette();
        p.setColor(QPalette::Window, Theme::stroke());
        rule->setPalette(p);
        return rule;
    };
    column->addWidget(line());

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("LibraryList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listBox_ = new QWidget(scroll);
    listBox_->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(listBox_);
    rows_->setContentsMargins(0, 8, 0, 8);
    rows_->setSpacing(2);
    scroll->setWidget(listBox_);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(line());

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 12, 12, 12);
    auto* browse = new QPushButton(localized("Browse Files…"), this);
    browse->setObjectName(QStringLiteral("BrowseFiles"));
    browse->setToolTip(localized("Pick any audio file on this computer"));
    connect(browse, &QPushButton::clicked, this, [this] {
        // The popover is told to close before the file picker is asked for.
        model_.showTrackLibrary = false;
        model_.chooseTrack();
    });
    auto* folder = new QPushButton(localized("Change Folder…"), this);
    folder->setObjectName(QStringLiteral("ChangeFolder"));
    connect(folder, &QPushButton::clicked, this, [this] {
        model_.chooseTrackFolder();
        // A changed folder by itself only schedules a rebuild from the cached listing, so list()
        // is needed to read the files again.
        list();
    });
    for (QPushButton* b : {browse, folder}) {
        b->setFont(Theme::font(11));
        // Inside a dialog, an auto-default button could be pressed by Return typed in one of the
        // text fields.
        b->setAutoDefault(false);
    }
    bottom->addWidget(browse);
    bottom->addStretch(1);
    bottom->addWidget(folder);
    column->addLayout(bottom);

    // Runs on every watched change. The folder's tip is updated at once, but the rows wait for the
    // event loop, and further changes before then find the flag set and add no second timer. If a
    // load changes both the track path and the recent tracks in one go, the rows are scheduled
    // once. The view is the timer's context, so nothing fires after it is destroyed.
    auto later = [this, folder] {
        folder->setToolTip(TrackLibrary::changeFolderHelp(model_.trackFolder()));
        if (rebuildPending_) return;
        rebuildPending_ = true;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    };
    // Called by hand so that the folder button has its tip before anything changes.
    later();
    subscriptions_.push_back(model_.recentTracks.subscribe(later));
    subscriptions_.push_back(model_.clips.subscribe(later));
    subscriptions_.push_back(model_.trackFolder.subscribe(later));
    subscriptions_.push_back(model_.trackPath.subscribe(later));
    list();
}

TrackLibraryView::~TrackLibraryView() = default;

void TrackLibraryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    search_->setFocus(Qt::PopupFocusReason);
}

void TrackLibraryView::list() {
    library_ = model_.libraryTracks();
    // The clips are worked out from the listing just read, so these two lines must keep their
    // order.
    captures_ = model_.capturedClips(library_);
    rebuild();
}

void TrackLibraryView::startRenaming(const QString& path) {
    // The name must be stored before rebuild(), since renameRow() fills its field from newName_.
    // Starting on another row replaces the path and text of a rename still open, without saving
    // it.
    newName_ = model_.displayName(path);
    renaming_ = path;
    rebuild();
    // The field is null when the search or the lists leave this path out, as no row was made for
    // it. renaming_ stays set, so the row opens for editing once it is listed again.
    if (nameField_) {
        nameField_->setFocus(Qt::OtherFocusReason);
        nameField_->selectAll();
    }
}

QWidget* TrackLibraryView::heading(const QString& text) {
    auto* box = new QWidget(listBox_);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(12, 8, 12, 2);
    line->addWidget(sectionTitle(text, box));
    return box;
}

QWidget* TrackLibraryView::row(const QString& path) {
    // The row being renamed is swapped for its editing form here, so callers need not know about
    // the rename state.
    if (renaming_ && *renaming_ == path) return renameRow(path);
    const TrackLibrary::Row face = TrackLibrary::row(model_, path);
    auto* box = new QWidget(listBox_);
    box->setObjectName(QStringLiteral("LibraryRowBox"));
    box->setProperty("path", path);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 6, 0);
    line->setSpacing(0);
    auto* play = new RowButton(face, box);
    line->addWidget(play, 1);
    const bool clip = face.clip;
    // The handler keeps its own copies of the path and flag, as it runs long after this method
    // returns. A clip passes true as the playing argument of load(), other tracks false.
    connect(play, &QAbstractButton::clicked, this, [this, path, clip] { load(path, clip); });
    if (face.canRename) {
        auto* pencil = new IconButton(
            {.symbol = QStringLiteral("pencil"), .symbolSize = 11, .box = {26, 26}, .filled = false},
            localized("Rename this clip"), box);
        pencil->setObjectName(QStringLiteral("RenameClip"));
        connect(pencil, &QAbstractButton::clicked, this, [this, path] { startRenaming(path); });
        line->addWidget(pencil);
    }
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    // With this policy the button leaves context menu requests to its parent, so a right click on
    // the name reaches the box's handler below.
    play->setContextMenuPolicy(Qt::NoContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, [this, box, path, face](const QPoint& at) {
        QMenu menu(this);
        if (face.canRename)
            connect(menu.addAction(localized("Rename…")), &QAction::triggered, this,
                    [this, path] { startRenaming(path); });
        connect(menu.addAction(localized("Show in File Manager")), &QAction::triggered, this, [this, path] {
            // The reveal handler may be unset, in which case the menu entry does nothing.
            if (model_.recordingsReveal.select) model_.recordingsReveal.select(path);
        });
        // The position arrives in the box's own coordinates and must be mapped to the screen for
        // the menu.
        menu.exec(box->mapToGlobal(at));
    });
    return box;
}

QWidget* TrackLibraryView::renameRow(const QString& path) {
    auto* box = new QWidget(listBox_);
    box->setObjectName(QStringLiteral("LibraryRenameRow"));
    box->setProperty("path", path);
    box->setFixedHeight(30);
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, Theme::grey(1.0, 0.06));
    box->setPalette(pal);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(12, 0, 12, 0);
    line->setSpacing(8);
    line->addWidget(new SymbolMark(QStringLiteral("pencil"), 11, {16, 16}, Theme::accent(), box));
    nameField_ = new QLineEdit(newName_, box);
    nameField_->setObjectName(QStringLiteral("ClipName"));
    nameField_->setPlaceholderText(localized("Clip name"));
    nameField_->setFont(Theme::font(12, QFont::Bold));
    nameField_->setFrame(false);
    // Lets eventFilter() see Escape before the field or the popover acts on it.
    nameField_->installEventFilter(this);
    // Each edit is saved outside the widget. If the clips change halfway through typing "Solo",
    // the rebuild destroys this field and the next one starts with what had been typed so far.
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) { newName_ = text; });
    connect(nameField_, &QLineEdit::returnPressed, this, [this] { commitRename(); });
    line->addWidget(nameField_, 1);
    auto* done = new QPushButton(localized("Done"), box);
    done->setObjectName(QStringLiteral("RenameDone"));
    done->setFont(Theme::font(10));
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, [this] { commitRename(); });
    line->addWidget(done);
    return box;
}

bool TrackLibraryView::eventFilter(QObject* watched, QEvent* event) {
    // Escape in the name field cancels the rename and keeps the popover open.
    if (watched == nameField_ &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            if (event->type() == QEvent::KeyPress) cancelRename();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TrackLibraryView::commitRename() {
    if (!renaming_) return;
    // The rename state is cleared before the model is called, so any rebuild that follows draws a
    // normal row. A second commit, such as Done after Return, finds nothing to rename and stops
    // above. The text is passed on exactly as typed, even when empty.
    const QString path = *std::exchange(renaming_, std::nullopt);
    model_.renameClip(path, newName_);
    rebuild();
}

void TrackLibraryView::cancelRename() {
    renaming_ = std::nullopt;
    rebuild();
}

// Both the row click and its clip flag end here: the track is loaded first, then the popover is
// told to close.
void TrackLibraryView::load(const QString& path, bool playing) {
    model_.loadTrack(path, 1.0f, 0, {}, playing);
    model_.showTrackLibrary = false;
}

void TrackLibraryView::rebuild() {
    rebuildPending_ = false;
    // Read before the old rows are hidden, because hiding the field takes its focus away.
    const bool hadFocus = nameField_ && nameField_->hasFocus();
    if (nameField_) nameField_->removeEventFilter(this);
    // Stays null unless renameRow() makes a new field below, which is how startRenaming() can tell
    // whether the row is on show.
    nameField_ = nullptr;
    // The old rows go later: one of them may be the sender of the click being handled.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // An old row remains a child of the list until it is deleted, so it must be hidden or
            // it would show among the new ones. The explicit hide also marks it, which keeps the
            // show loop below from bringing it back.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item but not its widget, so the item is freed here. The
        // closing stretch is an item with no widget, hence the test above.
        delete item;
    }
    const QString search = search_->text();
    const TrackLibrary::Lists lists = TrackLibrary::lists(model_, captures_, library_, search);
    if (!lists.captured.isEmpty()) {
        rows_->addWidget(heading(localized("CAPTURED")));
        for (const QString& path : lists.captured)
            rows_->addWidget(row(path));
    }
    if (!lists.playedLately.isEmpty()) {
        rows_->addWidget(heading(localized("PLAYED LATELY")));
        for (const QString& path : lists.playedLately)
            rows_->addWidget(row(path));
    }
    // Unlike the two sections above, the folder keeps its heading when empty, with a message below
    // it that depends on the search text.
    rows_->addWidget(heading(TrackLibrary::folderHeading(model_.trackFolder())));
    if (lists.folder.isEmpty()) {
        auto* box = new QWidget(listBox_);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(12, 6, 12, 6);
        QLabel* message =
            plainLabel(TrackLibrary::emptyText(search), 11, Theme::kSemibold, Theme::secondary(), box);
        message->setObjectName(QStringLiteral("LibraryEmpty"));
        message->setWordWrap(true);
        line->addWidget(message);
        rows_->addWidget(box);
    }
    for (const QString& path : lists.folder)
        rows_->addWidget(row(path));
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows_->addStretch(1);
    // Shown at once, not after the next turn of the event loop.
    if (listBox_->isVisible())
        for (QWidget* w : listBox_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isVisible() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    // Gives typing back to the recreated field when a rebuild interrupts a rename. A rename just
    // begun had no earlier field, so startRenaming() sets the focus itself.
    if (hadFocus && nameField_) nameField_->setFocus(Qt::OtherFocusReason);
}

} // namespace fv
