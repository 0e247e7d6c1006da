#include "sheet/SheetContent.h"

#include "core/AppModel.h"
#include "kit/Theme.h"
#include "sheet/LyricRow.h"
#include "sheet/SheetLine.h"
#include "sheet/SheetRows.h"
#include "sheet/TabSection.h"
#include "sheetpage/SheetPageState.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace fv {

namespace {

SheetContent::Kind kindOf(const LyricLine& line) {
    if (line.section()) return SheetContent::Kind::heading;
    if (line.cells()) return SheetContent::Kind::lyric;
    if (line.tab()) return SheetContent::Kind::tab;
    return SheetContent::Kind::blank;
}

} // namespace

SheetContent::SheetContent(SheetPageState& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("SheetContent"));
    column_ = new QVBoxLayout(this);
    column_->setAlignment(Qt::AlignTop);
    ChordBook& book = page.book;
    AppModel& model = page.model;
    subscriptions_.push_back(book.sheet.subscribe([this] { rebuild(); }));
    subscriptions_.push_back(book.lyricsFontSize.subscribe([this] { rebuild(); }));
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
    rebuild();
}

SheetContent::~SheetContent() = default;

QWidget* SheetContent::row(int line) const {
    const auto found = rows_.find(line);
    return found == rows_.end() ? nullptr : found->second.widget;
}

std::vector<int> SheetContent::lines() const {
    std::vector<int> ids;
    for (int i = 0; i < column_->count(); ++i)
        if (QWidget* w = column_->itemAt(i)->widget())
            for (const auto& [id, r] : rows_)
                if (r.widget == w) ids.push_back(id);
    return ids;
}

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

void SheetContent::setOfferedWidth(double width) {
    if (width == offered_) return;
    offered_ = width;
    for (const auto& [id, row] : rows_)
        if (row.kind == Kind::tab)
            if (TabSection* section =
                    static_cast<SheetLine*>(row.widget)->content()->findChild<TabSection*>())
                section->setAvailableWidth(tabWidth());
}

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
        Row row{kind, nullptr, line, size};
        // A frame's inset follows the size it was made at: another size makes the row anew.
        const bool framed = kind == Kind::lyric || kind == Kind::tab;
        if (found != rows_.end() && found->second.kind == kind && (!framed || found->second.size == size)) {
            row.widget = found->second.widget;
            const bool same = found->second.line == line && found->second.size == size;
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
    for (auto& [id, row] : rows_) {
        row.widget->hide();
        row.widget->removeEventFilter(this);
        row.widget->deleteLater();
    }
    rows_ = std::move(kept);
    refreshRows();
    if (!reordered) return;

    while (QLayoutItem* item = column_->takeAt(0))
        delete item;
    for (const LyricLine& line : page_.book.sheet().lines) {
        QWidget* w = rows_.at(line.id).widget;
        column_->addWidget(w);
        w->show();
    }
    schedulePublish();
}

void SheetContent::schedulePublish() {
    if (publishPending_) return;
    publishPending_ = true;
    QTimer::singleShot(0, this, [this] {
        publishPending_ = false;
        publishSpans();
    });
}

void SheetContent::publishSpans() {
    std::map<int, SheetSpan> spans;
    for (const auto& [id, row] : rows_)
        if (row.kind == Kind::lyric || row.kind == Kind::tab)
            mergeSpans(spans, static_cast<SheetLine*>(row.widget)->span(this));
    page_.spans = std::move(spans);
}

void SheetContent::refreshRows() {
    const std::optional<int> shown = page_.shownLine();
    const std::optional<LyricTarget> lit = page_.litChord();
    const bool resync = page_.clickResync();
    const bool loaded = page_.model.transport.trackLoaded();
    for (const auto& [id, row] : rows_) {
        if (row.kind != Kind::lyric && row.kind != Kind::tab) continue;
        auto* frame = static_cast<SheetLine*>(row.widget);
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
            LyricRow::Actions actions;
            if (resync) actions.onAlign = [this, line] { page_.lineAction(line); };
            if (loaded) actions.onSync = [this, line] { page_.model.syncLine(line); };
            actions.addTab = [this, line] { page_.addTab(line); };
            lyric->setActions(std::move(actions));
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

bool SheetContent::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) schedulePublish();
    return QWidget::eventFilter(watched, event);
}

void SheetContent::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) page_.backgroundClick();
    QWidget::mousePressEvent(event);
}

} // namespace fv
