/*
 * Turns a voicing into a fretboard picture. paintChordDiagram gets its line and mark positions
 * from diagramGeometry for the box's size and draws the grid, then the nut or fret number, then
 * the marks, so dots cover the lines. The widget keeps a copy of the voicing and root, and its
 * paintEvent passes them on with its whole rect, so the picture follows the widget's size.
 */
#include "chords/ChordDiagram.h"

#include "diagram/ChordDiagram.h"
#include "kit/Theme.h"

#include <QCoreApplication>
#include <QPainter>

namespace fv {

void paintChordDiagram(QPainter& p, const QRectF& box, const Voicing& voicing, int rootPitchClass) {
    const DiagramGeometry g = diagramGeometry(voicing, rootPitchClass, box.width(), box.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The geometry was computed from width and height alone, so its coordinates start at (0, 0)
    // and are shifted to the box here.
    p.translate(box.topLeft());

    p.setPen(QPen(Theme::grey(1.0, 0.35), 1));
    for (double y : g.fretLines)
        p.drawLine(QPointF(g.gridLeft, y), QPointF(g.gridRight, y));
    for (double x : g.stringLines)
        p.drawLine(QPointF(x, DiagramGeometry::kGridTop), QPointF(x, g.gridBottom));

    if (g.nut) {
        p.fillRect(QRectF(g.nut->x, g.nut->y, g.nut->width, g.nut->height), Theme::text());
    } else if (g.labelY) {
        p.setFont(Theme::font(11, QFont::Bold));
        p.setPen(Theme::secondary());
        // A 40 by 20 text box centred on x = 6 and labelY: it runs from -14 to 26, so one and two
        // digit numbers share the same centre.
        p.drawText(QRectF(6 - 20, *g.labelY - 10, 40, 20), Qt::AlignCenter, QString::number(g.baseFret));
    }

    for (const DiagramGeometry::Mark& mark : g.marks) {
        const QColor colour = mark.root ? Theme::accent() : Theme::text();
        switch (mark.kind) {
        case DiagramGeometry::MarkKind::muted:
            p.setFont(Theme::font(13, Theme::kSemibold));
            p.setPen(Theme::secondary());
            p.drawText(QRectF(mark.x - 10, mark.y - 10, 20, 20), Qt::AlignCenter, QStringLiteral("×"));
            break;
        case DiagramGeometry::MarkKind::open: {
            const double r = DiagramGeometry::kRingDiameter / 2;
            p.setPen(QPen(colour, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(mark.x - r, mark.y - r, 2 * r, 2 * r));
            break;
        }
        case DiagramGeometry::MarkKind::fretted:
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(QPointF(mark.x, mark.y), mark.radius, mark.radius);
            break;
        }
    }
    p.restore();
}

ChordDiagram::ChordDiagram(const Voicing& voicing, int rootPitchClass, QWidget* parent)
    : QWidget(parent), voicing_(voicing), rootPitchClass_(rootPitchClass) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QCoreApplication::translate("ChordPanel", "Fingering %1")
                          .arg(QString::fromStdString(voicing_.text())));
}

// Equal input returns before any work; otherwise the accessible name must change with the voicing,
// as it was built from the old one.
void ChordDiagram::setFingering(const Voicing& voicing, int rootPitchClass) {
    if (voicing == voicing_ && rootPitchClass == rootPitchClass_) return;
    voicing_ = voicing;
    rootPitchClass_ = rootPitchClass;
    setAccessibleName(QCoreApplication::translate("ChordPanel", "Fingering %1")
                          .arg(QString::fromStdString(voicing_.text())));
    update();
}

void ChordDiagram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintChordDiagram(p, QRectF(rect()), voicing_, rootPitchClass_);
}

} // namespace fv
