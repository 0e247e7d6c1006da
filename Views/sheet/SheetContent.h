// The sheet's rows, one per line of the parsed sheet, stacked top to bottom: headings, lyric lines, tab
// blocks and blank lines. Rows are kept by line id: a re-parsed sheet updates the rows whose line kept its
// id and kind and makes only the others anew. Whenever the lyric and tab rows move or change height,
// their extents go to the page's `spans`. A click that no row takes clears the armed chord and the pick.
#pragma once

#include "core/Observable.h"
#include "sheet/LyricSheet.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class QVBoxLayout;
class QResizeEvent;

namespace fv {

class LyricRow;
class SheetPageState;
class TabSection;

class SheetContent final : public QWidget {
public:
    enum class Kind { heading, lyric, tab, blank };

    SheetContent(SheetPageState& page, QWidget* parent = nullptr);
    ~SheetContent() override;

    // The row of a line id, or null.
    QWidget* row(int line) const;
    // The line ids in row order.
    std::vector<int> lines() const;
    // How many rows were made since the content was (for checking that rows are kept).
    int rowsMade() const { return made_; }

    // Lays the rows out for the current sheet now (it also happens on every change of the sheet).
    void rebuild();
    // Reads the lyric and tab rows' extents into the page's `spans` now.
    void publishSpans();
    // The lyric row or tab section of a line, or null.
    LyricRow* lyricRow(int line) const;
    TabSection* tabSection(int line) const;
    // The width the area offers the sheet (the scroll area's viewport, or the still picture's width).
    void setOfferedWidth(double width);
    // The width a tab block is laid out in: the offered width less 80 points, at least 200.
    double tabWidth() const;

    // The sync marks in the left margin, one per tied or suggested line with a row, none in performance
    // mode: where each stands, its time and whether the tie is accepted.
    struct Mark {
        int line;
        QRectF rect;
        QString text;
        bool accepted;
    };
    std::vector<Mark> marks() const;
    // Opens the mark's menu under it (the live page only); the open one, or null.
    void openMarkMenu(const Mark& mark);
    QMenu* markMenu() const { return markMenu_.data(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        Kind kind;
        QWidget* widget;
        LyricLine line; // as the row last showed it
        double size = 0;
    };
    QWidget* make(Kind kind, int line);
    void schedulePublish();
    // The line being played, the lit chord and what a click does, on every lyric and tab row.
    void refreshRows();

    SheetPageState& page_;
    QVBoxLayout* column_;
    std::map<int, Row> rows_;
    int made_ = 0;
    double offered_ = 0;
    bool publishPending_ = false;
    QPointer<QMenu> markMenu_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
