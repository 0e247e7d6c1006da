// The frame of one sheet row (a lyric line or a tab block): its vertical spacing, a click on the whole
// row when it has an action, the highlight of the line being played, and the row's vertical extent
// reported to the sheet.
//
// The highlight reaches `inset` beyond the row on the left and the right, so the frame holds its content
// with `inset` margins at the sides (and 0.4 × `inset` above and below): the sheet places the frame
// `inset` left of where its rows begin.
#pragma once

#include "lyrics/CellRules.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace fv {

class SheetLine : public QWidget {
public:
    static constexpr double kActiveOpacity = 0.14;
    static constexpr int kFadeMs = 250;

    SheetLine(int id, double inset, QWidget* content, QWidget* parent = nullptr);

    int id() const { return id_; }
    QWidget* content() const { return content_; }

    // The line being played: the highlight fades in or out (or is there at once, for a still picture).
    void setActive(bool active, bool fades = true);
    bool active() const { return active_; }
    // The highlight's opacity now.
    double highlight() const { return highlight_; }

    // Without an action the row takes no clicks: they go on to the sheet behind it.
    void setOnClick(std::function<void()> action) { onClick_ = std::move(action); }

    // The row's top and bottom in the coordinates of `sheet`, an ancestor.
    SheetSpans span(const QWidget* sheet) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const int id_;
    const double inset_;
    QWidget* content_;
    bool active_ = false;
    double highlight_ = 0;
    QVariantAnimation* fade_;
    std::function<void()> onClick_;
};

} // namespace fv
