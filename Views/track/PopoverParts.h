// Small pieces the track popovers and the chord review share: plain labels in the kit's font, section
// headings, the warning sign whose message is only its tooltip, a painted symbol, and a thin progress bar.
#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <optional>

namespace fv {

// A plain-text label (names from files and the network are never rich text) in the kit's font.
QLabel* plainLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                   QWidget* parent);

// An upper-case heading: 11 points, heavy, letters 2 points apart, in the secondary colour.
QLabel* sectionTitle(const QString& text, QWidget* parent);

// A symbol from the icon set, painted in a fixed box.
class SymbolMark : public QWidget {
    Q_OBJECT
public:
    SymbolMark(const QString& symbol, double size, QSize box, const QColor& colour,
               QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    QColor colour() const { return colour_; }
    void set(const QString& symbol, const QColor& colour);
    QSize sizeHint() const override { return box_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    double size_;
    QSize box_;
    QColor colour_;
};

// The warning sign: the message shows only as its tooltip and accessible name.
class WarningSign : public SymbolMark {
    Q_OBJECT
public:
    WarningSign(const QString& message, QWidget* parent = nullptr);
};

// A determinate bar (a fraction) or, without one, an indeterminate one that sweeps.
class ThinProgress : public QWidget {
    Q_OBJECT
public:
    ThinProgress(int width, QWidget* parent = nullptr);
    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return fraction_; }
    QSize sizeHint() const override { return {width_, 12}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int width_;
    std::optional<double> fraction_;
};

} // namespace fv
