// A screen still to be built: an empty panel under its own name, in the place and at the size the real
// screen takes, so the window's layout stands now and the screen replaces it later.
#pragma once

#include <QWidget>

namespace fv {

class PlaceholderPanel : public QWidget {
    Q_OBJECT

public:
    // `name` is the screen's type name, also the widget's object name. A zero `size` dimension stretches.
    PlaceholderPanel(const QString& name, QSize size, QWidget* parent = nullptr);

    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize size_;
};

} // namespace fv
