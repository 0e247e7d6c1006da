// The rows of the sheet that stand on their own: a section heading (an accent bar beside the label in
// capitals) and the space of a blank line.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace fv {

class SectionHeading final : public QWidget {
public:
    // `label` as written in the sheet; shown localised and in capitals.
    SectionHeading(const QString& label, double size, QWidget* parent = nullptr);

    void set(const QString& label, double size);
    QString text() const { return text_; }
    // "Add Tab Below" in the context menu.
    void setOnAddTab(std::function<void()> action) { onAddTab_ = std::move(action); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QFont font() const;

    QString text_;
    double size_ = 24;
    std::function<void()> onAddTab_;
};

class BlankRow final : public QWidget {
public:
    BlankRow(double size, QWidget* parent = nullptr);
    void set(double size);
};

} // namespace fv
