#include "kit/ScreenPoint.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

namespace fv {

QPoint screenPoint(const QWidget* widget, QPoint local) {
    const QWidget* top = widget;
    while (top->parentWidget())
        top = top->parentWidget();
    const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty()) return widget->mapToGlobal(local);
    // Through the proxy into the scene, and from the scene through the view that shows it.
    const QPointF inScene = proxy->mapToScene(QPointF(widget->mapTo(top, local)));
    const QGraphicsView* view = proxy->scene()->views().first();
    return view->viewport()->mapToGlobal(view->mapFromScene(inScene));
}

} // namespace fv
