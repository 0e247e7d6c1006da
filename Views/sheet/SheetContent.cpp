#include "sheet/SheetContent.h"

#include "core/AppModel.h"
#include "kit/Theme.h"
#include "sheet/SheetRows.h"
#include "sheetpage/SheetPageState.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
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

// The words of a lyric line, and the text of a tab block, as plain text in the lyric size.
QString plainText(const LyricLine& line) {
    QString text;
    if (const auto* cells = line.cells())
        for (const LyricCell& cell : *cells)
            text += QString::fromStdString(cell.text);
    if (const TabBlock* block = line.tab())
        for (const std::string& l : block->text())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(l);
    return text;
}

// Stands for a lyric or tab row until those rows draw themselves.
class PlainRow final : public QLabel {
public:
    PlainRow(bool tab, QWidget* parent) : QLabel(parent), tab_(tab) {
        setTextFormat(Qt::PlainText);
        setWordWrap(!tab);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Theme::text());
        setPalette(pal);
    }
    void set(const LyricLine& line, double size) {
        QFont f = tab_ ? QFont(QStringLiteral("DejaVu Sans Mono")) : Theme::font(size, QFont::Medium);
        if (tab_) f.setPointSizeF(0.6 * size);
        setFont(f);
        setText(plainText(line));
    }

private:
    const bool tab_;
};

} // namespace

SheetContent::SheetContent(SheetPageState& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("SheetContent"));
    column_ = new QVBoxLayout(this);
    column_->setAlignment(Qt::AlignTop);
    ChordBook& book = page.book;
    subscriptions_.push_back(book.sheet.subscribe([this] { rebuild(); }));
    subscriptions_.push_back(book.lyricsFontSize.subscribe([this] { rebuild(); }));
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
    case Kind::lyric:
    case Kind::tab: {
        auto* row = new PlainRow(kind == Kind::tab, this);
        row->installEventFilter(this);
        return row;
    }
    case Kind::blank:
        return new BlankRow(size, this);
    }
    return nullptr;
}

void SheetContent::rebuild() {
    const double size = page_.size();
    const int side = int(std::lround(page_.sidePadding()));
    column_->setContentsMargins(side, int(SheetPageState::kRowPadTopBottom), side,
                                int(SheetPageState::kRowPadTopBottom));
    column_->setSpacing(int(std::lround(page_.rowSpacing())));

    std::map<int, Row> kept;
    bool reordered = false;
    for (const LyricLine& line : page_.book.sheet().lines) {
        const Kind kind = kindOf(line);
        auto found = rows_.find(line.id);
        Row row{kind, nullptr, line, size};
        if (found != rows_.end() && found->second.kind == kind) {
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
        case Kind::tab:
            static_cast<PlainRow*>(row.widget)->set(line, size);
            break;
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
    for (const auto& [id, row] : rows_) {
        if (row.kind != Kind::lyric && row.kind != Kind::tab) continue;
        const QRect g = row.widget->geometry();
        spans.emplace(id, SheetSpan{double(g.top()), double(g.top() + g.height())});
    }
    page_.spans = std::move(spans);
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
