/*
 * Gives the application its dark look with a palette and a proxy over Qt's Fusion style, which
 * repaints buttons, check boxes, sliders, scroll bars, menus and text fields and leaves the rest
 * to Fusion. applyDarkTheme installs both on the QApplication. Qt then asks the style for metrics,
 * sizes and rectangles before it asks for the drawing, so the layout overrides and the paint code
 * must agree on the same constants. The style keeps no state of its own between calls: what is
 * drawn follows from the style option, the widget and the theme colours.
 */
#include "kit/DarkTheme.h"

#include "kit/FocusRing.h"
#include "kit/Theme.h"
#include "kit/WheelGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>

namespace fv {
namespace {

QColor rgb(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

constexpr double kButtonRadius = 7;
constexpr int kButtonHeight = 28;
constexpr int kButtonPadding = 14;
constexpr int kScrollBarWidth = 12;
constexpr int kSectionHeight = 30;
constexpr int kFieldInset = 6;
constexpr int kSliderKnob = 14;
// Used twice: sizeFromContents widens the button for this gap and drawControl leaves it between
// symbol and title. Different values would crowd the label or put it off its measured size.
constexpr int kIconGap = 7;
constexpr double kSliderTrack = 4;
constexpr double kCheckRadius = 4;

// Works between save and restore, so the caller's pen, brush and render hints come back as they
// were. The default pen gives a fill without an outline; Qt::NoBrush with a pen gives a bare ring,
// as the focus marks use it.
void roundedFill(QPainter* painter, const QRectF& box, double radius, const QBrush& fill,
                 const QPen& outline = Qt::NoPen) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(outline);
    painter->setBrush(fill);
    painter->drawRoundedRect(box, radius, radius);
    painter->restore();
}

// The accent outline that marks the control the keyboard is on.
QPen focusPen() {
    return QPen(Theme::withOpacity(Theme::accent(), 0.85), 1.5);
}

// A checkable push button that is checked: the chosen one of a row of segments.
bool chosen(const QStyleOption* option) {
    return option->state & QStyle::State_On;
}

// State_HasFocus is set after a mouse click too. The second flag tells that the focus was moved by
// the keyboard, and without it a clicked control would show the ring.
bool keyboardFocused(const QStyleOption* option) {
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

} // namespace

QPalette darkPalette() {
    QPalette p;
    const QColor text = Theme::text();
    // Writes the role for the active, inactive and disabled groups at once, so the disabled
    // colours have to be set after these calls or they would be overwritten.
    auto set = [&p](QPalette::ColorRole role, const QColor& colour) {
        p.setColor(QPalette::All, role, colour);
    };
    set(QPalette::Window, Theme::background());
    set(QPalette::WindowText, text);
    set(QPalette::Base, rgb(0.075, 0.08, 0.092));
    set(QPalette::AlternateBase, Theme::panel());
    set(QPalette::ToolTipBase, rgb(0.16, 0.165, 0.185));
    set(QPalette::ToolTipText, text);
    set(QPalette::PlaceholderText, Theme::grey(0.5));
    set(QPalette::Text, text);
    set(QPalette::Button, rgb(0.17, 0.175, 0.19));
    set(QPalette::ButtonText, text);
    set(QPalette::BrightText, Qt::white);
    // The bevel shades, from light to dark, all well below the text: Fusion etches and outlines with them.
    set(QPalette::Light, rgb(0.25, 0.255, 0.27));
    set(QPalette::Midlight, rgb(0.2, 0.205, 0.22));
    set(QPalette::Mid, rgb(0.13, 0.135, 0.15));
    set(QPalette::Dark, rgb(0.05, 0.05, 0.06));
    set(QPalette::Shadow, Qt::black);
    set(QPalette::Highlight, Theme::accent());
    set(QPalette::HighlightedText, rgb(0.05, 0.05, 0.06));
    set(QPalette::Link, Theme::accent());
    set(QPalette::LinkVisited, Theme::accent().darker(125));
    set(QPalette::NoRole, Qt::transparent);
    // Disabled: text a solid grey well under the enabled text, and no selection colour.
    const QColor off = Theme::grey(0.4);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                      QPalette::BrightText})
        p.setColor(QPalette::Disabled, role, off);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, Theme::grey(0.3));
    p.setColor(QPalette::Disabled, QPalette::Highlight, Theme::grey(0.3));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, off);
    p.setColor(QPalette::Disabled, QPalette::Button, rgb(0.12, 0.125, 0.14));
    return p;
}

// Shared by the menu panel and the section headings, which fill their own row again before the
// text; a second shade would show as a band across the menu.
QColor menuBackground() {
    return rgb(0.13, 0.135, 0.155);
}

// QProxyStyle takes ownership of the Fusion style created here, and the overrides below pass on to
// it what they don't handle.
DarkStyle::DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int DarkStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
    switch (hint) {
    // Disabled text is told by its grey from darkPalette alone, without an etched or dithered
    // copy. Dialog buttons go without icons and mnemonic letters without an underline.
    case SH_EtchDisabledText:
    case SH_DitherDisabledText:
    case SH_DialogButtonBox_ButtonsHaveIcons:
    case SH_UnderlineShortcut:
        return 0;
    case SH_ToolTipLabel_Opacity:
        return 255;
    // With 0, Qt would lay out a titled separator as a plain one, and the heading height and
    // drawing below would not come into play.
    case SH_Menu_SupportsSections:
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

int DarkStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        return kScrollBarWidth;
    case PM_ScrollBarSliderMin:
        return 36;
    case PM_ToolTipLabelFrameWidth:
        return 7;
    // Leaves the one-pixel border of the menu panel clear of the items.
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuVMargin:
        return 5;
    // A pressed button keeps its label in place; the change of fill shows the press.
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 0;
    case PM_SliderLength:
    case PM_SliderControlThickness:
        return kSliderKnob;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize DarkStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
    switch (type) {
    case CT_PushButton: {
        // Qt leaves 4 between a button's symbol and its title; the label draws them kIconGap apart.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        // A symbol with a title gets 3 more to make up the difference. Contents of 60 by 16 then
        // become 60 + 3 + 28 = 91 wide, and 16 + 8 = 24 high is raised to 28. With a symbol or a
        // title alone the gap is 0.
        const int gap = button && !button->icon.isNull() && !button->text.isEmpty() ? kIconGap - 4 : 0;
        return {std::max(size.width() + gap + 2 * kButtonPadding, 72),
                std::max(size.height() + 8, kButtonHeight)};
    }
    case CT_LineEdit:
        return {size.width() + 16, std::max(size.height() + 12, 30)};
    case CT_MenuItem:
        // A separator with a title is a section heading and gets a fixed height with Fusion's
        // width; plain dividers and ordinary items break out to Fusion's own size.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            item && item->menuItemType == QStyleOptionMenuItem::Separator && !item->text.isEmpty())
            return {QProxyStyle::sizeFromContents(type, option, size, widget).width(), kSectionHeight};
        break;
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

// A text field's text keeps clear of its rounded outline.
QRect DarkStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    const QRect r = QProxyStyle::subElementRect(element, option, widget);
    if (element != SE_LineEditContents) return r;
    return r.adjusted(kFieldInset, 0, -kFieldInset, 0);
}

// Scroll bars have no arrow buttons: the groove is the whole bar and the handle travels all of it.
QRect DarkStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = bar->rect;
    const bool across = bar->orientation == Qt::Horizontal;
    const int length = across ? r.width() : r.height();
    // In 64 bits because maximum minus minimum can exceed an int, and so can the page step times
    // the length below.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = length;
    if (range > 0) {
        // The handle takes the visible share of the content: a range of 900 with a page of 100 on
        // a bar of 400 gives 100 * 400 / 1000 = 40. A page of 10 would give 4 and is raised to the
        // minimum of 36, so there is still something to grab.
        const qint64 wanted = qint64(bar->pageStep) * length / (range + bar->pageStep);
        handle = int(std::clamp<qint64>(wanted, pixelMetric(PM_ScrollBarSliderMin, bar, widget), length));
    }
    // The start travels over length - handle, so at the far end the handle's edge meets the bar's:
    // with 400 and 40 it runs from 0 to 360. Without a range the handle fills the bar and starts
    // at 0.
    const int start = range > 0 ? sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                          length - handle, bar->upsideDown)
                                : 0;
    auto span = [&](int from, int size) {
        return across ? QRect(r.x() + from, r.y(), size, r.height())
                      : QRect(r.x(), r.y() + from, r.width(), size);
    };
    QRect result;
    switch (sub) {
    case SC_ScrollBarGroove:
        result = r;
        break;
    case SC_ScrollBarSlider:
        result = span(start, handle);
        break;
    // The two page areas and the handle tile the bar without gap or overlap: a start of 90 and a
    // handle of 40 on 400 give 90, 40 and 270.
    case SC_ScrollBarSubPage:
        result = span(0, start);
        break;
    case SC_ScrollBarAddPage:
        result = span(start + handle, length - start - handle);
        break;
    default: // the arrow buttons, first and last: none
        return {};
    }
    // The spans are worked out from left to right; this mirrors a horizontal bar in a
    // right-to-left layout.
    return visualRect(bar->direction, r, result);
}

void DarkStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control == CC_Slider && bar) {
        drawSlider(bar, painter, widget);
        return;
    }
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A thin capsule on a clear track, brighter under the pointer and while dragged.
    const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
    // Without a range the handle is as long as the bar, so it is left out and the bar stays clear.
    if (handle.isEmpty() || bar->maximum <= bar->minimum) return;
    // Hover and press states belong to the whole bar. The sub-control test keeps the handle dim
    // while the pointer is over the groove.
    const bool active =
        (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
    // Of a bar 12 thick this leaves a capsule 6 thick with a radius of 3.
    const QRectF capsule = QRectF(handle).adjusted(3, 3, -3, -3);
    const double radius = std::min(capsule.width(), capsule.height()) / 2;
    roundedFill(painter, capsule, radius, QColor::fromRgbF(1, 1, 1, active ? 0.42f : 0.24f));
}

// A slider as the kit draws its tracks: a dark capsule, the part up to the knob in the accent, and a
// round light knob that reads as something to take hold of.
void DarkStyle::drawSlider(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget) const {
    const bool enabled = slider->state & State_Enabled;
    const bool across = slider->orientation == Qt::Horizontal;
    const QRectF groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRectF handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    // Bounded by the handle's rectangle, so a slider squeezed below 14 gets a smaller knob and not
    // one that spills over.
    const double knob = std::min({handle.width(), handle.height(), double(kSliderKnob)});
    const QPointF centre = handle.center();
    // Centred across on the handle and not on the groove, which keeps the track running through
    // the middle of the knob even if Fusion's two rectangles have different centres.
    QRectF track =
        across ? QRectF(groove.left() + 1, centre.y() - kSliderTrack / 2, groove.width() - 2, kSliderTrack)
               : QRectF(centre.x() - kSliderTrack / 2, groove.top() + 1, kSliderTrack, groove.height() - 2);
    roundedFill(painter, track, kSliderTrack / 2, QColor::fromRgbF(0, 0, 0, 0.45f));
    QRectF filled = track;
    // Qt leaves upsideDown clear on an ordinary left-to-right slider and sets it on an ordinary
    // vertical one, whose minimum is at the bottom. Both make this test true, and the fill runs
    // from the left or the bottom up to the knob. An inverted slider takes the other branches and
    // fills from the opposite end.
    if (across == !slider->upsideDown) {
        if (across)
            filled.setRight(centre.x());
        else
            filled.setTop(centre.y());
    } else if (across) {
        filled.setLeft(centre.x());
    } else {
        filled.setBottom(centre.y());
    }
    if (filled.width() > 0 && filled.height() > 0)
        roundedFill(painter, filled, kSliderTrack / 2,
                    enabled ? Theme::withOpacity(Theme::accent(), 0.85)
                            : Theme::withOpacity(Theme::secondary(), 0.4));
    const QRectF face(centre.x() - knob / 2, centre.y() - knob / 2, knob, knob);
    QLinearGradient shade(face.topLeft(), face.bottomLeft());
    shade.setColorAt(0, Theme::grey(enabled ? 0.92 : 0.5));
    shade.setColorAt(1, Theme::grey(enabled ? 0.68 : 0.38));
    // Half a pixel in, so the outer edge of the one-pixel outline falls on the edge of the face.
    roundedFill(painter, face.adjusted(0.5, 0.5, -0.5, -0.5), knob / 2, shade,
                QPen(QColor::fromRgbF(0, 0, 0, 0.45f), 1));
    if (keyboardFocused(slider))
        roundedFill(painter, face.adjusted(-2, -2, 2, 2), knob / 2 + 2, Qt::NoBrush, focusPen());
}

void DarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    switch (element) {
    case PE_PanelButtonCommand: {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const bool isDefault = button && (button->features & QStyleOptionButton::DefaultButton);
        const bool enabled = option->state & State_Enabled;
        const bool down = option->state & (State_Sunken | State_On);
        const bool hover = option->state & State_MouseOver;
        QColor fill;
        // Checked is tested before default, so a chosen segment looks the same whether or not it
        // is the default button. State_On doesn't get past this branch, so `down` means pressed in
        // the two below. A disabled default button falls through to the faint white fill.
        if (chosen(option))
            fill = !enabled                       ? Theme::withOpacity(Theme::accent(), 0.4)
                   : option->state & State_Sunken ? Theme::accent().darker(115)
                                                  : Theme::accent();
        else if (isDefault && enabled)
            fill = down    ? Theme::accent().darker(115)
                   : hover ? Theme::accent().lighter(108)
                           : Theme::accent();
        else
            fill = QColor::fromRgbF(1, 1, 1, !enabled ? 0.04f : down ? 0.2f : hover ? 0.14f : 0.09f);
        // The margin of 1 makes room for the focus ring: it lies 0.25 outside the box and its pen
        // adds half of 1.5, together exactly 1, so the ring ends at the edge of the widget's
        // rectangle.
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        roundedFill(painter, box, kButtonRadius, fill);
        if (keyboardFocused(option))
            roundedFill(painter, box.adjusted(-0.25, -0.25, 0.25, 0.25), kButtonRadius + 0.5, Qt::NoBrush,
                        focusPen());
        return;
    }
    case PE_IndicatorCheckBox: {
        // A rounded box: empty and outlined when off, the accent with a dark tick when on.
        const bool enabled = option->state & State_Enabled;
        // A partly checked box is filled like a checked one and differs by its mark, a dash in
        // place of the tick.
        const bool on = option->state & (State_On | State_NoChange);
        // The largest square that fits, less 1, centred: a rectangle of 20 by 16 gives a side of
        // 15, set in by 2.5 and 0.5.
        const double side = std::min(option->rect.width(), option->rect.height()) - 1;
        const QRectF box(option->rect.x() + (option->rect.width() - side) / 2,
                         option->rect.y() + (option->rect.height() - side) / 2, side, side);
        if (on) {
            roundedFill(painter, box, kCheckRadius,
                        enabled ? Theme::accent() : Theme::withOpacity(Theme::accent(), 0.4));
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(QColor::fromRgbF(0, 0, 0, enabled ? 0.85f : 0.6f), std::max(1.5, side / 8),
                                 Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // Maps fractions of the box to points, so the mark scales with it: with a side of 16
            // the tick's last point lies 12 across and 5.28 down, under a pen of 16 / 8 = 2.
            auto at = [&box](double x, double y) {
                return QPointF(box.x() + x * box.width(), box.y() + y * box.height());
            };
            if (option->state & State_NoChange)
                painter->drawLine(at(0.28, 0.5), at(0.72, 0.5));
            else
                painter->drawPolyline(QPolygonF{at(0.26, 0.52), at(0.43, 0.69), at(0.75, 0.33)});
            painter->restore();
        } else {
            const bool hover = enabled && (option->state & State_MouseOver);
            roundedFill(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), kCheckRadius,
                        QColor::fromRgbF(1, 1, 1,
                                         !enabled ? 0.03f
                                         : hover  ? 0.14f
                                                  : 0.08f),
                        QPen(QColor::fromRgbF(1, 1, 1, enabled ? 0.38f : 0.16f), 1));
        }
        if (keyboardFocused(option))
            roundedFill(painter, box.adjusted(-1.5, -1.5, 1.5, 1.5), kCheckRadius + 1.5, Qt::NoBrush,
                        focusPen());
        return;
    }
    case PE_FrameFocusRect:
        // Only the keyboard's focus is drawn; push buttons and text fields mark it themselves.
        if (!(option->state & State_KeyboardFocusChange) || qobject_cast<const QAbstractButton*>(widget) ||
            qobject_cast<const QLineEdit*>(widget))
            return;
        roundedFill(painter, QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, Qt::NoBrush, focusPen());
        return;
    case PE_PanelTipLabel:
        painter->fillRect(option->rect, option->palette.color(QPalette::ToolTipBase));
        painter->setPen(QColor::fromRgbF(1, 1, 1, 0.12f));
        // Half a pixel in, a one-pixel line runs along the middle of the outermost pixels and
        // stays inside the rectangle.
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    case PE_PanelMenu:
    case PE_FrameMenu:
        // The opaque fill comes first for both elements, so drawing one over the other doesn't
        // build up the translucent border.
        painter->fillRect(option->rect, menuBackground());
        painter->setPen(QColor::fromRgbF(1, 1, 1, 0.1f));
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    case PE_PanelLineEdit: {
        // Focus of any kind counts here, unlike on buttons, so a clicked field is outlined as
        // well. The outline takes the colour of the focus ring and widens from 1 to 1.5.
        const bool focused = option->state & State_HasFocus;
        const QPen outline(focused ? focusPen().color() : QColor::fromRgbF(1, 1, 1, 0.14f),
                           focused ? 1.5 : 1);
        roundedFill(painter, QRectF(option->rect).adjusted(1, 1, -1, -1), 6,
                    option->palette.color(QPalette::Base), outline);
        return;
    }
    case PE_FrameLineEdit:
        return; // the panel draws its own outline
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

// Dividers and headings are painted in full here and return. For destructive items and button
// labels the option, which is const, is copied, the copy is changed and Fusion draws from that.
// Whatever matches none of these cases reaches the last line untouched.
void DarkStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    if (element == CE_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator && item->text.isEmpty()) {
            // A divider, in menus and in the lists of pickers: a hairline light enough to see on the dark.
            painter->save();
            painter->setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.16f), 1));
            // QRect's centre is a whole number, the top edge of a pixel row; the half moves the
            // line to the middle of that row.
            const double y = item->rect.center().y() + 0.5;
            painter->drawLine(QPointF(item->rect.left() + 8, y), QPointF(item->rect.right() - 8, y));
            painter->restore();
            return;
        }
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator && !item->text.isEmpty()) {
            // A section heading: small capitals in the secondary colour, lined up with the items' text
            // and standing clear of the items above.
            painter->fillRect(item->rect, menuBackground());
            QFont font = Theme::font(11, Theme::kHeavy);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            painter->setFont(font);
            painter->setPen(Theme::secondary());
            // Of a height of 30, 8 go at the top and 3 at the bottom, which leaves 19. The text is
            // centred in that, 2.5 below the middle of the row and so nearer to the items it
            // heads.
            const QRect text = item->rect.adjusted(menuTextIndent(item), 8, -12, -3);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              item->text.toUpper());
            return;
        }
        // The widget carries the titles to warn about in a property, and a widget without it
        // yields an empty list. The match is exact and case-sensitive, so the listed title must
        // equal the item's text to the letter.
        if (item && widget && widget->property(kDestructiveTitles).toStringList().contains(item->text)) {
            QStyleOptionMenuItem warned(*item);
            for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                warned.palette.setColor(role, Theme::bad());
            QProxyStyle::drawControl(element, &warned, painter, widget);
            return;
        }
    }
    if (element == CE_PushButtonLabel) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QStyleOptionButton label(*button);
            // These are the cases in which an enabled button's panel is filled with the accent,
            // and the dark text is meant for that fill; change the two together. Disabled buttons
            // keep the grey of the palette.
            if ((button->state & State_Enabled) &&
                ((button->features & QStyleOptionButton::DefaultButton) || chosen(button)))
                label.palette.setColor(QPalette::ButtonText, QColor::fromRgbF(0, 0, 0, 0.85f));
            if (!button->icon.isNull() && !button->text.isEmpty()) {
                // The symbol and the title centred together, a clear gap between them.
                const QSize icon = button->iconSize;
                const int text = button->fontMetrics.horizontalAdvance(button->text);
                const QRect r = button->rect;
                // A button 120 wide with a symbol of 16 and a title of 50 leaves 47, so the symbol
                // starts at 23 and the title at 23 + 16 + 7 = 46. If the contents are wider than
                // the button, they start at its left edge.
                const int x = r.x() + std::max(0, (r.width() - icon.width() - kIconGap - text) / 2);
                // A disabled symbol fades as far as the disabled title.
                const QPixmap pm = button->icon.pixmap(icon, painter->device()->devicePixelRatio());
                painter->save();
                if (!(button->state & State_Enabled)) painter->setOpacity(0.4);
                painter->drawPixmap(x, r.y() + (r.height() - icon.height()) / 2, pm);
                painter->restore();
                // The symbol is already painted, so it is taken out of the copy; otherwise Fusion
                // would draw it a second time and make room for it beside the title.
                label.icon = QIcon();
                label.rect = QRect(x + icon.width() + kIconGap, r.y(), text + 2, r.height());
            }
            QProxyStyle::drawControl(element, &label, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Gives 28 for icons up to 12 wide or none, and 36 for icons of 20. The headings rely on this
// matching Fusion's own layout to line up with the items.
int DarkStyle::menuTextIndent(const QStyleOptionMenuItem* item) {
    // Fusion puts an item's text after a check column at least 12 wide and a margin on either side.
    return std::max(item->maxIconWidth, 12) + 16;
}

void DarkStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // WA_Hover makes Qt repaint the widget when the pointer enters or leaves, which the brighter
    // hover fills need to appear and go away in time.
    if (qobject_cast<QPushButton*>(widget) || qobject_cast<QScrollBar*>(widget))
        widget->setAttribute(Qt::WA_Hover);
    // A button acts on a click and leaves the focus where it was; the keyboard still reaches it with Tab.
    if (qobject_cast<QPushButton*>(widget)) {
        widget->setCursor(Qt::PointingHandCursor);
        // StrongFocus takes focus by click and by Tab, and TabFocus drops the click. A button that
        // was given another policy, such as NoFocus, keeps it.
        if (widget->focusPolicy() == Qt::StrongFocus) widget->setFocusPolicy(Qt::TabFocus);
    }
}

void applyDarkTheme(QApplication& app) {
    // QApplication takes ownership of the style, so it isn't deleted here.
    QApplication::setStyle(new DarkStyle);
    QApplication::setPalette(darkPalette());
    QApplication::setFont(Theme::font(13));
    // Qt keeps a separate palette and font for tooltips, so they are set besides the
    // application's; the tip panel reads ToolTipBase from the palette it is given.
    QToolTip::setPalette(darkPalette());
    QToolTip::setFont(Theme::font(12, Theme::kSemibold));
    trackKeyboardFocus();
    guardWheelInScrollAreas();
    app.setProperty("fretvaneDark", true);
}

} // namespace fv
