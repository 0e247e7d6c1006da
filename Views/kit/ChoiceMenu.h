// A pop-up menu of the choices of a stepped parameter between previous and next arrows that wrap around.
#pragma once

#include "kit/ParamControl.h"

#include <QColor>
#include <QStringList>

#include <optional>
#include <vector>

class QMenu;

namespace fv {

class ChoiceMenu : public ParamControl {
    Q_OBJECT
public:
    struct Style {
        QColor tint; // invalid: Theme.accent
        double fontSize = 12.0;
    };

    // `order`: the choice values in the order the menu and the arrows go through them; none means
    // 0, 1, 2 ... up to the number of labels minus one.
    ChoiceMenu(ParamBinding binding, QStringList labels, std::optional<std::vector<int>> order, Style style,
               QWidget* parent = nullptr);

    int currentChoice() const;
    // The label of the current choice, empty when it has none.
    QString currentLabel() const;
    const std::vector<int>& order() const { return order_; }

    QRectF leftArrowRect() const;
    QRectF rightArrowRect() const;
    QRectF buttonRect() const;

    // The menu as it would open: one action per entry of the order, the current one checked.
    QMenu* buildMenu(QWidget* parent);

    QString accessibleLabel() const override;
    QString accessibleValue() const override { return currentLabel(); }
    QAccessible::Role accessibleRoleOf() const override { return QAccessible::ComboBox; }
    // The arrows: 1 is the next entry of the order, -1 the previous one, both wrapping.
    void stepBy(int steps) override;
    // Opens the menu.
    bool press() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList labels_;
    std::vector<int> order_;
    Style style_;
};

} // namespace fv
