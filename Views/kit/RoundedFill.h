// A plain panel: one colour on rounded corners behind whatever it holds.
#pragma once

#include <QColor>
#include <QWidget>

namespace fv {

class RoundedFill : public QWidget {
public:
    RoundedFill(QColor fill, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    double radius_;
};

} // namespace fv
