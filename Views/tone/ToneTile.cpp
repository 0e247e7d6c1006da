/*
 * Shows a preset as a checkable button that loads it when clicked. The highlight follows the model
 * and not the click: a change of currentPresetID calls refresh(), which sets the checked state and
 * repaints. Character and summary are worked out from the tile's own copy of the preset whenever
 * they are needed. Painting and the size hints share the same fonts, paddings and summary height,
 * so these must stay in step.
 */
#include "tone/ToneTile.h"

#include "core/AppModel.h"
#include "kit/FocusRing.h"
#include "kit/TextFit.h"
#include "kit/Theme.h"
#include "rig/ToneSummary.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fv {

namespace {

constexpr double kPadX = 13;
constexpr double kPadY = 11;
constexpr double kGap = 6;
constexpr double kSummaryMinHeight = 30;
constexpr int kSummaryLines = 2;

QFont nameFont() {
    return Theme::font(14, QFont::Bold);
}
QFont characterFont() {
    return Theme::font(11, QFont::Bold);
}
QFont summaryFont() {
    return Theme::font(12, QFont::DemiBold);
}

QColor characterColour(ToneCharacter character) {
    switch (character) {
    case ToneCharacter::clean:
        return QColor::fromRgbF(0.5f, 0.8f, 1.0f);
    case ToneCharacter::crunch:
        return Theme::accent();
    case ToneCharacter::heavy:
        return Theme::bad();
    }
    // Reached only by a value outside the three cases.
    return Theme::text();
}

// Room for two lines is one line spacing plus one font height, and never less than 30: a spacing
// of 17 and a height of 16 give 33.
double summaryHeight() {
    const QFontMetricsF fm(summaryFont());
    return std::max(kSummaryMinHeight, fm.lineSpacing() * (kSummaryLines - 1) + fm.height());
}

} // namespace

QString summaryLine(const ToneSummary& summary) {
    // Chinese and Japanese words may break between any two characters; a word joiner between them keeps
    // each item whole, so a line only breaks after a dot, as it does in English.
    QStringList items;
    for (const QString& item : summary.items) {
        // Tests UTF-16 units; surrogates lie above 0x2E80 too, so an item holding a character
        // beyond the basic plane also counts as wide.
        const bool wide =
            std::any_of(item.begin(), item.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
        if (!wide || item.size() < 2) {
            items << item;
            continue;
        }
        QString glued;
        for (qsizetype i = 0; i < item.size(); ++i) {
            // No joiner goes before a low surrogate, as it would split the pair that forms one
            // character. An item of four ordinary wide characters gets three joiners.
            if (i > 0 && !item[i].isLowSurrogate()) glued += QChar(0x2060);
            glued += item[i];
        }
        items << glued;
    }
    // The no-break space ties the dot to the item before it, and the plain space after the dot is
    // where a line may break.
    return items.join(QStringLiteral("\u00A0\u00B7 "));
}

ToneTile::ToneTile(AppModel& model, Preset preset, QWidget* parent)
    : QAbstractButton(parent), model_(model), preset_(std::move(preset)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the tile, but a click doesn't take the focus.
    setFocusPolicy(Qt::TabFocus);
    trackKeyboardFocus();
    setText(preset_.name);
    setAccessibleName(preset_.name);
    // The width stretches with the column while the height stays at the hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { model_.load(preset_); });
    currentWatch_ = model.currentPresetID.subscribe([this] { refresh(); });
    refresh();
}

bool ToneTile::isCurrent() const {
    // With no current preset, no tile is highlighted. Only ids are compared, so changes to the
    // sound don't matter.
    const std::optional<QString>& current = model_.currentPresetID();
    return current && *current == preset_.id;
}

QString ToneTile::summaryText() const {
    return ToneSummary(preset_).text();
}

QString ToneTile::characterText() const {
    return name(ToneSummary(preset_).character);
}

// The room the name has beside the character's name, 6 points apart with at least 4 between them.
static double nameRoom(double tileWidth, const QString& characterName) {
    const double characterWidth = QFontMetricsF(characterFont()).horizontalAdvance(characterName);
    // A tile 240 wide with a character name of 40 leaves 240 - 26 - 40 - 10 = 164 points. A tile
    // too narrow for both gives 0, not a negative width.
    return std::max(0.0, tileWidth - 2 * kPadX - characterWidth - 6 - 4);
}

// Repeats the fitting done in paintEvent(), so the font, room and 0.75 limit must match there.
QFont ToneTile::drawnNameFont() const {
    return fittedFont(nameFont(), preset_.name, nameRoom(width(), characterText()), 0.75);
}

// Depends on the fonts alone, so all tiles are equally tall whatever their preset: a name height
// of 17 and a summary of 30 give 11 + 17 + 6 + 30 + 11 = 75.
int ToneTile::tileHeight() {
    return int(std::ceil(kPadY + QFontMetricsF(nameFont()).height() + kGap + summaryHeight() + kPadY));
}

QSize ToneTile::sizeHint() const {
    return {240, tileHeight()};
}

QSize ToneTile::minimumSizeHint() const {
    return {120, tileHeight()};
}

void ToneTile::refresh() {
    // Sets the state directly, which works although nextCheckState() does nothing on a click.
    setChecked(isCurrent());
    update();
}

void ToneTile::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToneTile::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToneTile::paintEvent(QPaintEvent*) {
    const ToneSummary summary(preset_);
    const bool current = isCurrent();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QPainterPath plate;
    // Half the pen's width, 1.5 or 1, so the outline lies wholly inside the widget and isn't cut
    // off at its edge.
    const double inset = current ? 0.75 : 0.5;
    plate.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
    const QColor fill = current ? Theme::withOpacity(Theme::accent(), 0.16)
                                : QColor::fromRgbF(1, 1, 1, hovering_ ? 0.09f : 0.05f);
    p.fillPath(plate, fill);
    p.setPen(current ? QPen(Theme::accent(), 1.5) : QPen(Theme::stroke(), 1));
    // The current tile already has a stronger accent outline, so keyboard focus changes the pen
    // only on the others.
    if (hasKeyboardFocus(this) && !current) p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.6), 1));
    p.drawPath(plate);

    // The heading: the character's name keeps its full width, the preset's name shrinks then is cut.
    const QRectF inner = QRectF(rect()).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QFont nameF = nameFont();
    const QFontMetricsF nameMetrics(nameF);
    const QString characterName = name(summary.character);
    const QFont characterF = characterFont();
    const double characterWidth = QFontMetricsF(characterF).horizontalAdvance(characterName);
    const double room = nameRoom(width(), characterName);
    const QFont fitted = fittedFont(nameF, preset_.name, room, 0.75);
    // Taken from the unshrunk font, so a shrunk name still stands on the same baseline as the
    // character's name.
    const double baseline = inner.top() + nameMetrics.ascent();
    p.setFont(fitted);
    p.setPen(Theme::text());
    p.drawText(QPointF(inner.left(), baseline),
               QFontMetricsF(fitted).elidedText(preset_.name, Qt::ElideRight, room));
    p.setFont(characterF);
    p.setPen(characterColour(summary.character));
    p.drawText(QPointF(inner.right() - characterWidth, baseline), characterName);

    const QRectF summaryBox(inner.left(), inner.top() + nameMetrics.height() + kGap, inner.width(),
                            summaryHeight());
    p.setPen(Theme::secondary());
    // The line limit is the one summaryHeight() made room for.
    paintLines(p, summaryBox, summaryLine(summary), summaryFont(), kSummaryLines);
}

} // namespace fv
