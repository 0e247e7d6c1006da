// The flat button of the tone page's bars: a symbol and a title on a faint rounded plate.
#pragma once

#include <QAbstractButton>

#include <functional>

namespace fv {

class PageBarButton final : public QAbstractButton {
public:
    // `title` and `help` are shown as given (callers pass localised text); `symbol` names an icon.
    PageBarButton(const QString& title, const QString& symbol, const QString& help,
                  std::function<void()> action, QWidget* parent = nullptr);

    void setContent(const QString& title, const QString& symbol, const QString& help);
    const QString& symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

} // namespace fv
