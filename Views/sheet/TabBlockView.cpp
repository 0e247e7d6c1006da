/*
 * Turns a tab block, a drawing size, an available width and an optional cursor into a TabLayout
 * and paints from it. Each setter for these returns early when nothing changed and otherwise calls
 * changed(), which computes the layout again and takes the widget's size and accessible texts from
 * it. paintEvent() and cursorAt() read that same layout, so a click is resolved against what is on
 * screen. Only the background colour bypasses this, as it affects no measure.
 */
#include "sheet/TabBlockView.h"

#include "core/Localization.h"
#include "kit/Theme.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fv {
namespace {

QColor inkOf(TabInk ink, const QColor& background) {
    switch (ink) {
    case TabInk::text:
        return Theme::text();
    case TabInk::secondary:
        return Theme::secondary();
    case TabInk::accent:
        return Theme::accent();
    case TabInk::background:
        return background;
    }
    // Reached only by a value outside the enumerators.
    return Theme::text();
}

QPainterPath pathOf(const TabPath& path) {
    QPainterPath out;
    for (const TabPath::Op& op : path.ops) {
        switch (op.kind) {
        case TabPath::Op::Kind::move:
            out.moveTo(op.x, op.y);
            break;
        case TabPath::Op::Kind::line:
            out.lineTo(op.x, op.y);
            break;
        case TabPath::Op::Kind::quad:
            // A quadratic curve: (cx, cy) is the control point and (x, y) the end.
            out.quadTo(op.cx, op.cy, op.x, op.y);
            break;
        case TabPath::Op::Kind::close:
            out.closeSubpath();
            break;
        }
    }
    return out;
}

QRectF rectOf(const TabRect& r) {
    return {r.x, r.y, r.width, r.height};
}

void paintStroke(QPainter& p, const TabStroke& s, const QColor& background) {
    const QColor colour = Theme::withOpacity(inkOf(s.ink, background), s.opacity);
    const QPainterPath path = pathOf(s.path);
    // A filled shape uses neither the pen's width nor its dashes.
    if (s.fill) {
        p.fillPath(path, colour);
        return;
    }
    // Butt caps and miter joins throughout: the bar lines of the strings meet end to end without the
    // overlap a round cap would darken.
    QPen pen(colour, s.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (s.dashed) {
        // Qt counts dashes in pen widths; the width is 1 here, so these are points.
        pen.setDashPattern({3 / s.width, 3 / s.width});
        pen.setDashOffset(0);
    }
    p.strokePath(path, pen);
}

void paintText(QPainter& p, const TabText& t, double size, const QColor& background) {
    // The patch is painted first, in the background colour, and so hides whatever was drawn
    // earlier in that rectangle, such as a string line behind a number.
    if (t.patch) p.fillRect(rectOf(*t.patch), background);
    p.setFont(TabBlockView::font(t.font, size));
    p.setPen(inkOf(t.ink, background));
    // Only texts marked as localised are looked up; the others are shown exactly as they stand.
    const QString text = t.localized ? QCoreApplication::translate("TabEditor", t.text.c_str())
                                     : QString::fromStdString(t.text);
    // A box far larger than any text, centred on the point (or starting at it).
    const double w = 400, h = 100;
    // Centred on (100, 20), the box runs from (-100, -30) to (300, 70). The other case starts at x
    // = 100 with the same vertical range, so y is the middle of the text in both and never its
    // baseline.
    if (t.centred)
        p.drawText(QRectF(t.x - w / 2, t.y - h / 2, w, h), Qt::AlignCenter, text);
    else
        p.drawText(QRectF(t.x, t.y - h / 2, w, h), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void paintPiece(QPainter& p, const TabPiece& piece, double size, const QColor& background) {
    if (const auto* s = std::get_if<TabStroke>(&piece))
        paintStroke(p, *s, background);
    else
        paintText(p, std::get<TabText>(piece), size, background);
}

} // namespace

TabBlockView::TabBlockView(QWidget* parent) : QWidget(parent), background_(Theme::background()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Run once here so that a view that has not been given a block yet still has a size and
    // accessible texts that match its layout.
    changed();
}

void TabBlockView::setBlock(const TabBlock& block) {
    // Setting an equal block again costs one comparison and no new layout or repaint.
    if (block == block_) return;
    block_ = block;
    changed();
}

void TabBlockView::setDrawingSize(double size) {
    if (size == size_) return;
    size_ = size;
    changed();
}

void TabBlockView::setAvailableWidth(double width) {
    if (width == width_) return;
    width_ = width;
    changed();
}

void TabBlockView::setTabCursor(const std::optional<TabCursor>& cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    changed();
}

void TabBlockView::setBackground(const QColor& colour) {
    background_ = colour;
    update();
}

QFont TabBlockView::font(TabFont role, double size) {
    // A size that is not finite or is below 1 becomes 1, so the font calls below never get zero, a
    // negative number or NaN. The roles are fractions of the size: at 20 a string name is drawn at
    // 14.4 and a fret number at 20.
    size = std::isfinite(size) && size >= 1 ? size : 1;
    switch (role) {
    case TabFont::name:
        return Theme::font(0.72 * size, QFont::Bold);
    case TabFont::fret:
        return Theme::font(size, Theme::kSemibold);
    case TabFont::markLetter:
        return Theme::font(0.58 * size, QFont::Bold);
    case TabFont::words:
        return Theme::font(0.68 * size, QFont::Bold);
    }
    return Theme::font(size);
}

QString TabBlockView::accessibleLabel(int strings) {
    return counted("TabEditor", "Tab, %n strings", strings);
}

TabCursor TabBlockView::cursorAt(QPointF point) const {
    return layout_.cursor(point.x(), point.y());
}

void TabBlockView::changed() {
    // The layout comes first because everything below reads from it. It is told only whether there
    // is a cursor; the cursor's position is passed to system() when painting.
    layout_ = TabLayout(block_, size_, width_, cursor_.has_value());
    const TabLayout& l = layout_;
    // Rounded up so that a fractional measure is not cut off: a width of 120.2 gives 121.
    setFixedSize(int(std::ceil(l.totalWidth())), int(std::ceil(l.totalHeight())));
    setAccessibleName(accessibleLabel(l.strings()));
    // The block's text lines become the description, which gives a screen reader the content that
    // is otherwise only painted.
    QStringList lines;
    for (const std::string& line : block_.text())
        lines << QString::fromStdString(line);
    setAccessibleDescription(lines.join(QLatin1Char('\n')));
    updateGeometry();
    update();
}

QSize TabBlockView::sizeHint() const {
    const TabLayout& l = layout_;
    return {int(std::ceil(l.totalWidth())), int(std::ceil(l.totalHeight()))};
}

void TabBlockView::paintEvent(QPaintEvent* event) {
    const TabLayout& l = layout_;
    const double size = l.size();
    // One QFontMetricsF per role, made once per paint.
    const QFontMetricsF fret(font(TabFont::fret, size)), words(font(TabFont::words, size));
    // The layout asks for text widths through this callback. The length is passed along because a
    // string_view need not end in a null character.
    const TabLayout::Measure measure = [&](std::string_view text, TabFont role) {
        const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return role == TabFont::words ? words.horizontalAdvance(s) : fret.horizontalAdvance(s);
    };

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the systems in the exposed part: a long block in a scrolled sheet is mostly out of sight.
    const QRect visible = event->rect();
    for (int i = 0; i < int(l.systems().size()); ++i) {
        const double top = l.systemTop(i);
        // Skips a system that lies wholly above or below the exposed part. With a height of 80 and
        // a top of 300 it ends at 380, so it is left out when the exposed part begins at 390.
        if (top > visible.bottom() || top + l.height() < visible.top()) continue;
        const TabSystem s = l.system(i, cursor_, measure);
        p.save();
        p.translate(0, top);
        // The strings and their names are drawn before the clip and the shift, so they stay in
        // place while the marks and words move.
        for (const TabStroke& line : s.strings)
            paintStroke(p, line, background_);
        for (const TabText& name : s.names)
            paintText(p, name, size, background_);
        // The clip has to be set before the shift: its rectangle is in the system's unshifted
        // coordinates, and a clip set afterwards would move along with the marks.
        p.setClipRect(rectOf(s.clip), Qt::IntersectClip);
        p.translate(s.shift, 0);
        // Drawn before the marks, so that the numbers lie on top of the cursor's tint.
        if (s.cursor) {
            QPainterPath box;
            box.addRoundedRect(rectOf(*s.cursor), TabLayout::kCursorRadius, TabLayout::kCursorRadius);
            p.fillPath(box, Theme::withOpacity(Theme::accent(), 0.3));
            p.strokePath(box, QPen(Theme::accent(), 1.5));
        }
        for (const TabPiece& piece : s.marks)
            paintPiece(p, piece, size, background_);
        for (const TabPiece& piece : s.words)
            paintPiece(p, piece, size, background_);
        // Drops the clip and both translations; the next system is again placed from the view's
        // own top.
        p.restore();
    }
}

} // namespace fv
