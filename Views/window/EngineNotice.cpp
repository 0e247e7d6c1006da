/*
 * Turns the audio state into a row of labels and buttons. A change to one of four model fields
 * runs refresh(), which asks engineNotice() for the items and rebuilds the widgets if the list
 * differs from the last one. A click goes through perform() back to the model, and a change it
 * causes there returns by the same subscriptions. NoticeLabel measures and paints with the same
 * font and the same line breaking, so that the size it asks for suits what it draws.
 */
#include "window/EngineNotice.h"

#include "core/AppModel.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "window/HeaderPieces.h"

#include <QBoxLayout>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace fv {
namespace {

constexpr double kSymbol = 13;
constexpr double kSpacing = 5;
constexpr int kLines = 2;
// The least text width a long label may be squeezed to; the symbol's room comes on top.
constexpr int kMinTextWidth = 100;

QColor colourOf(EngineNoticeItem::Colour colour) {
    switch (colour) {
    case EngineNoticeItem::Colour::text:
        return Theme::text();
    case EngineNoticeItem::Colour::warn:
        return Theme::warn();
    case EngineNoticeItem::Colour::bad:
        return Theme::bad();
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new colour is not handled.
    return Theme::text();
}

QFont labelFont() {
    return Theme::font(11, QFont::DemiBold);
}

// The text broken into lines of at most `width`, no more than `kLines` of them; a cut shows as an ellipsis.
QStringList linesOf(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks at words where possible, but inside a word that is wider than the line, so that a
    // long name cannot run past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    bool more = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A third valid line proves that text is left over. It is not kept; it only calls for the
        // ellipsis.
        if (lines.size() == kLines) {
            more = true;
            break;
        }
        // The width decides how much text the line takes, so it must be set before the start and
        // length are read.
        line.setLineWidth(width);
        lastStart = line.textStart();
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // The last kept line is rebuilt from its start to the end of the text and then elided. With
    // lines starting at 0, 20 and 41, everything from 20 on is cut to one line's width.
    if (more)
        lines.back() =
            QFontMetricsF(font).elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, width);
    return lines;
}

} // namespace

// ---- NoticeLabel ----

NoticeLabel::NoticeLabel(const QString& symbol, const QString& text, const QColor& colour, int maxWidth,
                         QWidget* parent)
    : QWidget(parent), symbol_(symbol), text_(text), colour_(colour), maxWidth_(maxWidth) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The drawn text may be cut, so the tooltip carries it whole.
    setToolTip(text);
    setAccessibleName(text);
}

QSize NoticeLabel::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const double symbol = symbol_.isEmpty() ? 0 : kSymbol + kSpacing;
    const double natural = std::ceil(metrics.horizontalAdvance(text_)) + symbol;
    // The cap includes the symbol's 18 points. Text 500 wide with a symbol would want 518, is held
    // to 360, and so wraps within 342.
    const int width = int(std::min<double>(natural, maxWidth_));
    const int lines = int(linesOf(text_, labelFont(), width - symbol).size());
    return {width, int(std::ceil(metrics.lineSpacing() * std::max(1, lines)))};
}

// A long label may shrink to 118 with its symbol, or 100 without; a shorter one keeps its natural
// width. The height is always that of two lines, because text that fits one line at full width may
// need two once squeezed.
QSize NoticeLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const double symbol = symbol_.isEmpty() ? 0 : kSymbol + kSpacing;
    const int width = int(std::min<double>(sizeHint().width(), kMinTextWidth + symbol));
    return {width, int(std::ceil(metrics.lineSpacing() * kLines))};
}

void NoticeLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const double symbol = symbol_.isEmpty() ? 0 : kSymbol + kSpacing;
    // Never below 1, so the line breaking gets a positive width even when the widget is narrower
    // than its symbol.
    const double room = std::max(1.0, width() - symbol);
    const QStringList lines = linesOf(text_, font, room);
    double widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const double blockHeight = metrics.lineSpacing() * double(lines.size());
    double top = (height() - blockHeight) / 2;
    // Aligned to the trailing edge: the symbol stands left of the widest line.
    const double textWidth = std::min(room, std::ceil(widest));
    // In a widget 300 wide with a symbol and a widest line of 150, left is 132: the symbol spans
    // 132 to 145 and the text 150 to 300.
    const double left = width() - textWidth - symbol;
    if (!symbol_.isEmpty())
        Icons::paint(p, symbol_,
                     QRectF(left, top + (std::min(blockHeight, metrics.lineSpacing() * 2) - kSymbol) / 2,
                            kSymbol, kSymbol),
                     colour_);
    p.setFont(font);
    p.setPen(colour_);
    for (const QString& line : lines) {
        // Each line is already broken to fit, so it is drawn as a single line; right alignment
        // makes shorter lines end at the same edge.
        p.drawText(QRectF(left + symbol, top, textWidth, metrics.lineSpacing()),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += metrics.lineSpacing();
    }
}

// ---- EngineNotice ----

EngineNotice::EngineNotice(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    watch(model.state);
    watch(model.inputOff);
    watch(model.inputError);
    watch(model.meters.droppingOut);
    refresh();
}

void EngineNotice::refresh() {
    std::vector<EngineNoticeItem> items =
        engineNotice(model_.state(), model_.inputOff(), model_.meters.droppingOut(),
                     model_.inputError().value_or(QString()));
    // On the first run items_ is still empty, so an empty result would look unchanged and the
    // notice would never be hidden. built_ lets that first run through.
    if (built_ && items == items_) return;
    built_ = true;
    items_ = std::move(items);
    // Later, not now: the click that changed the state may still be running in one of them.
    for (QWidget* w : widgets_) {
        // Hidden at once so that old and new widgets do not show together; deletion waits for the
        // event loop.
        w->hide();
        w->deleteLater();
    }
    widgets_.clear();
    // takeAt() hands over the layout item, which must be deleted here. That does not delete the
    // widget the item held.
    while (row_->count() > 0)
        delete row_->takeAt(0);

    for (const EngineNoticeItem& item : items_) {
        QWidget* widget = nullptr;
        switch (item.style) {
        case EngineNoticeItem::Style::pillButton: {
            FaceButton::Look look;
            look.symbol = item.symbol;
            look.symbolSize = 13;
            look.font = Theme::font(11, QFont::Bold);
            look.foreground = colourOf(item.colour);
            look.fill = Theme::grey(1, 0.10);
            look.radius = -1;
            look.padX = 10;
            look.padY = 6;
            look.spacing = 5;
            auto* button = new FaceButton(look, this);
            button->setText(item.text);
            button->setAccessibleName(item.text);
            widget = button;
            break;
        }
        case EngineNoticeItem::Style::label:
            widget = new NoticeLabel(item.symbol, item.text, colourOf(item.colour), 360, this);
            break;
        case EngineNoticeItem::Style::smallButton: {
            // A small bezel button, drawn in the header's own style.
            FaceButton::Look look;
            look.font = Theme::font(11);
            look.foreground = Theme::text();
            look.fill = Theme::grey(1, 0.14);
            look.radius = 5;
            look.padX = 9;
            look.padY = 4;
            auto* button = new FaceButton(look, this);
            button->setText(item.text);
            button->setAccessibleName(item.text);
            widget = button;
            break;
        }
        }
        // For a label this replaces the tooltip with the full text that its constructor set.
        if (!item.help.isEmpty()) widget->setToolTip(item.help);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Copied by value, because `item` refers into items_, which the next refresh()
            // replaces while a click may still be under way.
            const auto action = item.action;
            connect(button, &QAbstractButton::clicked, this, [this, action] { perform(action); });
        }
        row_->addWidget(widget, 0, Qt::AlignVCenter);
        widgets_.push_back(widget);
    }
    // Visibility is settled before changed() goes out, because the header's measuring skips a
    // hidden notice.
    setVisible(!items_.empty());
    updateGeometry();
    emit changed();
}

// May end in refresh() replacing the very button whose click is running, which is why refresh()
// defers deletion.
void EngineNotice::perform(EngineNoticeItem::Action action) {
    switch (action) {
    case EngineNoticeItem::Action::none:
        return;
    case EngineNoticeItem::Action::toggleAudio:
        model_.toggleAudio();
        return;
    case EngineNoticeItem::Action::startAudio:
        model_.startAudio();
        return;
    case EngineNoticeItem::Action::showAudioSettings:
        model_.showAudioSettings = true;
        return;
    }
}

} // namespace fv
