// Fretvane's own icon set: small line symbols on a 24-unit grid with 2.6-unit round strokes, kept as SVG
// files in Views/icons and painted in any colour at any scale.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace fv::Icons {

// The names of the set ("chevron.left", "checkmark", ...).
QStringList names();
bool exists(const QString& name);

// Paints `name` filling `box` in `color`, sharp at the painter's device pixel ratio. An unknown name
// paints nothing.
void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);

// The symbol as an icon for menus and buttons.
QIcon icon(const QString& name, const QColor& color);

} // namespace fv::Icons
