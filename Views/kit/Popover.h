// A popover: a small panel that stands over its anchor with an arrow pointing at the anchor's top edge,
// shown while a model flag is true. Closing it by any means (a click elsewhere, Escape) sets the flag back
// to false; setting the flag to false closes it.
#pragma once

#include "core/Observable.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace fv {

class PopoverPanel;

class Popover : public QObject {
    Q_OBJECT
public:
    static constexpr double kArrow = 8, kRadius = 10;

    // `content` makes the panel's content each time it opens, as a child of the given parent.
    Popover(QWidget* anchor, Observed<bool>& shown, std::function<QWidget*(QWidget* parent)> content);
    ~Popover() override;

    // The open panel, or null.
    QWidget* panel() const;
    QWidget* content() const { return content_; }

private:
    void follow();

    QWidget* anchor_;
    Observed<bool>& shown_;
    std::function<QWidget*(QWidget*)> make_;
    QPointer<PopoverPanel> panel_;
    QPointer<QWidget> content_;
    Subscription subscription_;
};

} // namespace fv
