// Text that must fit a given width: one line that shrinks down to a floor before it is cut short, and a
// few wrapped lines whose last one ends in an ellipsis.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace fv {

// `font` made smaller, by half points down to `minScale` of its size, until `text` fits `width`.
QFont fittedFont(const QFont& font, const QString& text, double width, double minScale);

// Draws `text` in at most `maxLines` lines wrapped to `box`'s width, from its top-left; the last line is
// cut short with an ellipsis when the text goes on. Returns the height used.
double paintLines(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, int maxLines);
// How many lines `text` takes wrapped to `width`, at most `maxLines`.
int lineCount(const QString& text, const QFont& font, double width, int maxLines);
// The lines `paintLines` draws: `text` wrapped to `width`, at most `maxLines`, the last cut short with an
// ellipsis when the text goes on.
QStringList fittedLines(const QString& text, const QFont& font, double width, int maxLines);

// One line of plain text that shrinks to fit (down to `minScale` of its size), then is cut short: at its
// end, or, where both ends matter (a message that ends in a path), in its middle.
class FitLabel : public QWidget {
public:
    FitLabel(const QFont& font, const QColor& colour, double minScale, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColour(const QColor& colour);
    void setElideMode(Qt::TextElideMode mode);
    // The text as drawn at the present width, cut short where it doesn't fit.
    QString shownText() const;
    // The font the text is drawn in at the present width.
    QFont drawnFont() const;
    // The distance from the top to the baseline, for lining up with other text.
    int baseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    QColor colour_;
    double minScale_;
    QString text_;
    Qt::TextElideMode elide_ = Qt::ElideRight;
};

// Plain text wrapped over at most `maxLines` lines, its height following its width.
class LinesLabel : public QWidget {
public:
    LinesLabel(const QFont& font, const QColor& colour, int maxLines, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    QColor colour_;
    int maxLines_;
    QString text_;
};

} // namespace fv
