/*
 * Keeps a column of row widgets in step with the parsed sheet, and draws and serves the time marks
 * in its left margin. A change of sheet or font size runs rebuild(), which reuses rows by line id,
 * makes or drops the others and ends in refreshRows(); a change of playing or sync state runs
 * refreshRows() alone. Geometry flows back the other way: moved or resized frames schedule one
 * deferred publishSpans(), whose result lands in the page's spans and brings a repaint. Painting,
 * tooltips and presses all compute the marks afresh from the rows' current positions, so rows_
 * must hold live widgets whenever control returns to the event loop.
 */
#include "sheet/SheetContent.h"

#include "core/AppModel.h"
#include "kit/Theme.h"
#include "sheet/LyricRow.h"
#include "sheet/SheetLine.h"
#include "sheet/SheetRows.h"
#include "sheet/TabSection.h"
#include "sheetpage/FollowChip.h"
#include "sheetpage/SheetPageState.h"
#include "track/TrackAudio.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace fv {

namespace {

// The order of the tests decides: section first, then cells, then tab, with blank for whatever has
// none of them. rebuild() relies on this when it dereferences section() or tab() for the kind
// found here.
SheetContent::Kind kindOf(const LyricLine& line) {
    if (line.section()) return SheetContent::Kind::heading;
    if (line.cells()) return SheetContent::Kind::lyric;
    if (line.tab()) return SheetContent::Kind::tab;
    return SheetContent::Kind::blank;
}

} // namespace

SheetContent::SheetContent(SheetPageState& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("SheetContent"));
    // The rows stand from the top at the heights they need for the width (a long line wraps onto more
    // rows); the stretch at the foot takes what is left. Aligning the column to the top instead would
    // give each row the height of its unwrapped line.
    column_ = new QVBoxLayout(this);
    ChordBook& book = page.book;
    AppModel& model = page.model;
    // Both lead to a full rebuild, because the size is built into the frames' insets, the column's
    // margins and the rows themselves.
    subscriptions_.push_back(book.sheet.subscribe([this] { rebuild(); }));
    subscriptions_.push_back(book.lyricsFontSize.subscribe([this] { rebuild(); }));
    // A generic lambda, since the watched fields hold different value types. These fields change
    // what rows show or do on a click, not which rows exist, so no layout work is needed.
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refreshRows(); }));
    };
    watch(book.lyricsScrolling);
    watch(book.rhythmScroll);
    watch(book.sync);
    watch(model.performanceMode);
    watch(model.transport.trackLoaded);
    watch(model.trackPath);
    watch(page.tapping);
    watch(page.activeLine);
    watch(page.sounding);
    // The marks stand beside the rows and follow their ties.
    auto repaint = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { update(); }));
    };
    // Several fields are subscribed twice on purpose: refreshRows() updates the child rows, while
    // the marks are painted by this widget and need its own update().
    repaint(page.spans);
    repaint(book.sync);
    repaint(model.trackPath);
    repaint(model.transport.trackLoaded);
    repaint(model.performanceMode);
    rebuild();
}

SheetContent::~SheetContent() = default;

QWidget* SheetContent::row(int line) const {
    const auto found = rows_.find(line);
    return found == rows_.end() ? nullptr : found->second.widget;
}

// Walks the layout, not rows_, because the map is sorted by id and a sheet's ids need not rise
// from top to bottom. The stretch at the foot has no widget and is skipped.
std::vector<int> SheetContent::lines() const {
    std::vector<int> ids;
    for (int i = 0; i < column_->count(); ++i)
        if (QWidget* w = column_->itemAt(i)->widget())
            for (const auto& [id, r] : rows_)
                if (r.widget == w) ids.push_back(id);
    return ids;
}

// Callbacks capture the line id, not the line, so they stay right when a later parse changes the
// text of a kept row. Lyric and tab rows come back wrapped in a SheetLine, headings and blanks
// bare; the casts elsewhere in this class depend on that pairing with the kind.
QWidget* SheetContent::make(Kind kind, int line) {
    ++made_;
    const double size = page_.size();
    switch (kind) {
    case Kind::heading: {
        auto* heading = new SectionHeading(QString(), size, this);
        heading->setOnAddTab([this, line] { page_.addTab(line); });
        return heading;
    }
    case Kind::lyric: {
        auto* row = new LyricRow(page_.model, page_.picks, line, page_.scrolls);
        if (page_.preview) row->setPreviewAim(page_.preview);
        auto* frame = new SheetLine(line, 0.5 * size, row, this);
        // The filter reports the frame's moves and resizes to schedulePublish(). Headings and
        // blank rows go without it, as they contribute no span.
        frame->installEventFilter(this);
        return frame;
    }
    case Kind::tab: {
        auto* section = new TabSection(page_.model, page_.tabs, line);
        section->onAdd = [this, line] { page_.addTab(line); };
        section->onDone = [this] { page_.finishTab(); };
        // The tab row stands 0.2 × size clear of its neighbours inside its frame.
        auto* padded = new QWidget;
        auto* pad = new QVBoxLayout(padded);
        // Rounded to whole pixels for the layout: at size 16, 0.2 × 16 = 3.2 gives 3 above and 3
        // below.
        const int edge = int(std::lround(0.2 * size));
        pad->setContentsMargins(0, edge, 0, edge);
        pad->addWidget(section);
        auto* frame = new SheetLine(line, 0.5 * size, padded, this);
        frame->installEventFilter(this);
        return frame;
    }
    case Kind::blank:
        return new BlankRow(size, this);
    }
    return nullptr;
}

TabSection* SheetContent::tabSection(int line) const {
    const auto found = rows_.find(line);
    if (found == rows_.end() || found->second.kind != Kind::tab) return nullptr;
    // The frame's content is the padding widget, so the section has to be searched for inside it;
    // a lyric row is the content itself and needs only a cast.
    return static_cast<SheetLine*>(found->second.widget)->content()->findChild<TabSection*>();
}

LyricRow* SheetContent::lyricRow(int line) const {
    const auto found = rows_.find(line);
    if (found == rows_.end() || found->second.kind != Kind::lyric) return nullptr;
    return static_cast<LyricRow*>(static_cast<SheetLine*>(found->second.widget)->content());
}

double SheetContent::tabWidth() const {
    return SheetPageState::tabWidth(offered_ - 80);
}

// Only tab blocks are laid out to this width, so other rows are left alone. Tab rows made later
// read the stored value in rebuild().
void SheetContent::setOfferedWidth(double width) {
    if (width == offered_) return;
    offered_ = width;
    for (const auto& [id, row] : rows_)
        if (row.kind == Kind::tab)
            if (TabSection* section =
                    static_cast<SheetLine*>(row.widget)->content()->findChild<TabSection*>())
                section->setAvailableWidth(tabWidth());
}

// Reconciles by line id: a reusable row moves from rows_ to kept, so whatever remains in rows_
// after the loop belongs to lines that went or changed kind or frame size. This needs line ids to
// be unique within the sheet.
void SheetContent::rebuild() {
    const double size = page_.size();
    // Lyric and tab rows stand in frames that reach half a size beyond the rows on both sides.
    const int side = int(std::lround(page_.sidePadding() - 0.5 * size));
    column_->setContentsMargins(side, int(SheetPageState::kRowPadTopBottom), side,
                                int(SheetPageState::kRowPadTopBottom));
    column_->setSpacing(int(std::lround(page_.rowSpacing())));

    std::map<int, Row> kept;
    bool reordered = false;
    for (const LyricLine& line : page_.book.sheet().lines) {
        const Kind kind = kindOf(line);
        auto found = rows_.find(line.id);
        // Stores a copy of the line and the size, which the next rebuild compares against to tell
        // whether the row is out of date.
        Row row{kind, nullptr, line, size};
        // A frame's inset follows the size it was made at: another size makes the row anew.
        const bool framed = kind == Kind::lyric || kind == Kind::tab;
        // On a font change from 16 to 18, headings and blanks are kept and resized through set(),
        // while lyric and tab rows are replaced. A line that keeps its id but changes kind also
        // fails here, leaving its old widget in rows_ for removal.
        if (found != rows_.end() && found->second.kind == kind && (!framed || found->second.size == size)) {
            row.widget = found->second.widget;
            const bool same = found->second.line == line && found->second.size == size;
            // Erasing invalidates the iterator, so the widget is copied and the comparison made
            // first.
            rows_.erase(found);
            if (same) {
                kept.emplace(line.id, row);
                continue;
            }
        } else {
            row.widget = make(kind, line.id);
            reordered = true;
        }
        switch (kind) {
        case Kind::heading:
            static_cast<SectionHeading*>(row.widget)->set(QString::fromStdString(*line.section()), size);
            break;
        case Kind::lyric:
            break; // the row follows its line itself
        case Kind::tab: {
            TabSection* section = static_cast<SheetLine*>(row.widget)->content()->findChild<TabSection*>();
            section->setBlock(*line.tab());
            section->setDrawingSize(page_.tabSize());
            section->setAvailableWidth(tabWidth());
            break;
        }
        case Kind::blank:
            static_cast<BlankRow*>(row.widget)->set(size);
            break;
        }
        kept.emplace(line.id, std::move(row));
    }
    // Rows of lines that went: a row's own click may have led here, so they go once it has returned.
    reordered = reordered || !rows_.empty();
    // Hidden at once because deletion waits for the event loop, and unfiltered so that a dying row
    // cannot schedule another publish.
    for (auto& [id, row] : rows_) {
        row.widget->hide();
        row.widget->removeEventFilter(this);
        row.widget->deleteLater();
    }
    // Must come before refreshRows(), which walks rows_ and would otherwise wire the rows being
    // dropped and miss the new ones.
    rows_ = std::move(kept);
    refreshRows();
    // With no row made or dropped the layout's items can stay; callbacks and margins are already
    // up to date, and frames that shift report it through the event filter.
    if (!reordered) return;

    // takeAt() hands over the layout item, which must be deleted; that does not delete the widget
    // it wraps, so kept rows survive being laid out again.
    while (QLayoutItem* item = column_->takeAt(0))
        delete item;
    for (const LyricLine& line : page_.book.sheet().lines) {
        QWidget* w = rows_.at(line.id).widget;
        column_->addWidget(w);
        w->show();
    }
    column_->addStretch(1);
    schedulePublish();
}

// Gathers a burst into one pass: twenty frames moving in one layout run set the flag once and
// publish once, after control is back in the event loop. The timer has this widget as context, so
// it does not fire once the widget is destroyed.
void SheetContent::schedulePublish() {
    if (publishPending_) return;
    publishPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before publishing, so a geometry change caused by the new spans can schedule a
        // further pass.
        publishPending_ = false;
        publishSpans();
    });
}

// Builds the whole map locally and assigns it in one step, so subscribers to spans never meet a
// half-filled one.
void SheetContent::publishSpans() {
    std::map<int, SheetSpan> spans;
    for (const auto& [id, row] : rows_)
        if (row.kind == Kind::lyric || row.kind == Kind::tab)
            mergeSpans(spans, static_cast<SheetLine*>(row.widget)->span(this));
    page_.spans = std::move(spans);
}

// Safe to repeat: it reads the page's state once, then overwrites the active state, callbacks and
// lit chord of every lyric and tab row, so nothing from an earlier state lingers.
void SheetContent::refreshRows() {
    const std::optional<int> shown = page_.shownLine();
    const std::optional<LyricTarget> lit = page_.litChord();
    const bool resync = page_.clickResync();
    const bool loaded = page_.model.transport.trackLoaded();
    for (const auto& [id, row] : rows_) {
        if (row.kind != Kind::lyric && row.kind != Kind::tab) continue;
        auto* frame = static_cast<SheetLine*>(row.widget);
        // An empty optional equals no id, so with no shown line every frame is set inactive.
        frame->setActive(shown == id, page_.scrolls);
        const int line = id;
        // A lyric row takes every click on it; only with click re-sync does a click run the line action.
        if (row.kind == Kind::lyric)
            frame->setOnClick([this, line] {
                if (page_.clickResync()) page_.lineAction(line);
            });
        else
            frame->setOnClick(resync ? std::function<void()>([this, line] { page_.lineAction(line); })
                                     : std::function<void()>());
        if (row.kind == Kind::lyric) {
            auto* lyric = static_cast<LyricRow*>(frame->content());
            // Starts empty for each row, so an action whose condition no longer holds is withdrawn
            // when the set is handed over.
            LyricRow::Actions actions;
            if (resync) actions.onAlign = [this, line] { page_.lineAction(line); };
            if (loaded) actions.onSync = [this, line] { page_.model.syncLine(line); };
            actions.addTab = [this, line] { page_.addTab(line); };
            lyric->setActions(std::move(actions));
            // Rows other than the lit chord's get an empty value, which takes the light off the
            // row that had it before.
            lyric->setSounding(lit && lit->line == id ? std::optional<int>(lit->cell) : std::nullopt);
        } else {
            // With click re-sync the click is the line's; otherwise the block takes it to be written in.
            frame->content()->setAttribute(Qt::WA_TransparentForMouseEvents, resync);
        }
    }
}

void SheetContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    schedulePublish();
}

// Only observes: the event is passed on, so the frames handle their moves and resizes as usual.
bool SheetContent::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) schedulePublish();
    return QWidget::eventFilter(watched, event);
}

// The one source of mark geometry for paintEvent(), event() and mousePressEvent(), which keeps the
// clickable area equal to the drawn one. Points whose line has no lyric or tab row yield no mark.
std::vector<SheetContent::Mark> SheetContent::marks() const {
    std::vector<Mark> out;
    if (page_.model.performanceMode()) return out;
    const std::map<int, SyncAnchor> points = page_.syncPointByLine();
    if (points.empty()) return out;
    const std::set<int> tied = page_.tiedLines();
    const double size = page_.size();
    // Without track audio the times are written with an offset of 0.
    const double offset = page_.model.trackAudio ? page_.model.trackAudio->offset : 0;
    // Must be the font paintEvent() draws with, or the text would not fit the measured width.
    const QFontMetricsF metrics(Theme::font(11, QFont::Bold));
    for (const auto& [id, row] : rows_) {
        if (row.kind != Kind::lyric && row.kind != Kind::tab) continue;
        const auto point = points.find(id);
        if (point == points.end()) continue;
        const QWidget* text = static_cast<SheetLine*>(row.widget)->content();
        const QPointF corner = text->mapTo(this, QPoint(0, 0));
        Mark mark{id, {}, FollowChip::markText(point->second.time, offset), tied.contains(id)};
        // The right edge is fixed and a longer text grows to the left. A text 30.2 wide is rounded
        // up to 31 before the inset is added on both sides.
        const double width = std::ceil(metrics.horizontalAdvance(mark.text)) + 2 * FollowChip::kMarkInset;
        const double right = corner.x() + FollowChip::markX(size) + FollowChip::kMarkFrame;
        mark.rect =
            QRectF(right - width, corner.y() + FollowChip::markY(size), width, FollowChip::kMarkHeight);
        out.push_back(std::move(mark));
    }
    return out;
}

void SheetContent::paintEvent(QPaintEvent*) {
    const std::vector<Mark> all = marks();
    if (all.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(Theme::font(11, QFont::Bold));
    for (const Mark& mark : all) {
        QPainterPath shape;
        if (mark.accepted) {
            shape.addRoundedRect(mark.rect, 4, 4);
            p.fillPath(shape, Theme::withOpacity(Theme::accent(), 0.14));
            p.setPen(Theme::accent());
        } else {
            // Half a unit in on each side keeps the 1-wide stroke within the mark: a 40 × 16 rect
            // is outlined at 39 × 15, and the stroke's outer half reaches the edge again.
            shape.addRoundedRect(mark.rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            QPen dashed(Theme::withOpacity(Theme::secondary(), 0.8), 1, Qt::CustomDashLine, Qt::FlatCap,
                        Qt::MiterJoin);
            // Dash lengths count in pen widths, so at width 1 this is 3 drawn and 2 clear.
            dashed.setDashPattern({3, 2});
            dashed.setMiterLimit(10);
            p.strokePath(shape, dashed);
            p.setPen(Theme::secondary());
        }
        p.drawText(mark.rect, Qt::AlignCenter, mark.text);
    }
}

void SheetContent::openMarkMenu(const Mark& mark) {
    if (!page_.scrolls) return;
    if (markMenu_) markMenu_->close();
    auto* menu = new QMenu(this);
    // The menu deletes itself on closing; markMenu_ is a QPointer and turns null then, so the next
    // call can test it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("SyncMarkMenu"));
    // The callbacks take copies of the model pointer, action and line, because the mark belongs to
    // a list that is gone by the time an item is chosen.
    AppModel* model = &page_.model;
    const int line = mark.line;
    for (const MarkItem& item : FollowChip::markMenu(mark.accepted)) {
        const MarkAction action = item.action;
        QAction* a = menu->addAction(item.text, this,
                                     [model, action, line] { FollowChip::perform(*model, action, line); });
        if (item.destructive) a->setObjectName(QStringLiteral("destructive"));
    }
    markMenu_ = menu;
    // popup() returns at once, so the press that opened the menu finishes while it is still
    // showing.
    menu->popup(mapToGlobal(mark.rect.bottomLeft().toPoint()));
}

bool SheetContent::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        // Help is offered whether or not the page scrolls, unlike the menu. A hit consumes the
        // event; elsewhere a tip still showing is hidden and the default handling follows.
        for (const Mark& mark : marks())
            if (mark.rect.contains(at)) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                                   FollowChip::markHelp(mark.accepted), this);
                return true;
            }
        QToolTip::hideText();
    }
    return QWidget::event(event);
}

// A press on a mark returns before backgroundClick(), so opening its menu leaves the armed chord
// and the pick alone. On a page that does not scroll, marks take no presses and the same spot
// counts as background.
void SheetContent::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && page_.scrolls)
        for (const Mark& mark : marks())
            if (mark.rect.contains(event->position())) {
                openMarkMenu(mark);
                return;
            }
    if (event->button() == Qt::LeftButton) page_.backgroundClick();
    QWidget::mousePressEvent(event);
}

} // namespace fv
