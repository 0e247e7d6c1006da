// A small symbol button without chrome of its own: the symbol centred in a fixed box, on a rounded
// rectangle of white at 7 % when filled; the whole box takes clicks. Its help text is both its tooltip
// and its accessible name. Given a menu, it opens the menu when pressed and draws no indicator.
#pragma once

#include <QToolButton>

namespace fv {

class IconButton : public QToolButton {
    Q_OBJECT

public:
    struct Look {
        QString symbol;
        double symbolSize = 13; // the symbol's box, in points
        QSize box{26, 24};
        bool filled = true;
    };

    IconButton(Look look, const QString& help, QWidget* parent = nullptr);

    // 26 × 24 points, the symbol at the size of 12-point semibold text, on the filled rectangle.
    static IconButton* sizeButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);
    // 24 × 24 points, the symbol at the size of 10-point bold text, no fill.
    static IconButton* keyStep(const QString& symbol, const QString& help, QWidget* parent = nullptr);

    const Look& look() const { return look_; }
    void setHelp(const QString& help);

    QSize sizeHint() const override { return look_.box; }
    QSize minimumSizeHint() const override { return look_.box; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

} // namespace fv
