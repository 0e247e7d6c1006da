/*
 * Builds the rig screen and paints its headings: RigView stacks three RigRow widgets between two
 * equal stretches, and each row wraps either a PedalRow or the AmpAndCab pair. A heading is no
 * label of its own; RigRow draws it in the top margin its layout leaves free, at the x its content
 * reports as its leading edge. So a content whose edge moves must get the row repainted. The sizes
 * are added up by hand from the same constants the layouts use, and the two must stay in step. The
 * hints follow the model's `advanced` field.
 */
#include "rig/RigView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/ChoiceMenu.h"
#include "kit/Theme.h"
#include "rig/AmpHead.h"
#include "rig/Cabinet.h"
#include "rig/PedalRow.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fv {

namespace {

constexpr int kRowSpacing = 14;   // between the three rows
constexpr int kHeadingGap = 8;    // between a row's heading and its content
constexpr int kTitleHintGap = 10; // between the title and the hint
constexpr int kAmpSpacing = 6;    // between the head, the arrow and the cabinet
constexpr int kAmpArrowWidth = 16;
constexpr QSize kAmpHeadSize{AmpHead::kWidth, AmpHead::kHeight};
constexpr QSize kCabinetSize{Cabinet::kWidth, Cabinet::kHeight};

QFont titleFont() {
    QFont f = Theme::font(11, Theme::kHeavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    return f;
}

QFont hintFont() {
    return Theme::font(11, QFont::DemiBold);
}

QWidget* makeAmpHead(AppModel& model, QWidget* parent) {
    auto* amp = new AmpHead(model, parent);
    amp->setObjectName(QStringLiteral("AmpHead"));
    amp->setFixedSize(kAmpHeadSize);
    return amp;
}

// The cabinet in its warm tint.
QWidget* makeCabinet(AppModel& model, QWidget* parent) {
    auto* cab = new Cabinet(model, QColor::fromRgbF(0.95f, 0.82f, 0.55f), parent);
    cab->setObjectName(QStringLiteral("Cabinet"));
    cab->setFixedSize(kCabinetSize);
    return cab;
}

// A part's size on the row: its fixed size when it has one, else the size it asks for.
QSize partSize(const QWidget* w) {
    // setFixedSize makes minimum and maximum equal, which is what this tests. The head and the
    // cabinet made above both pass, so their own size hints aren't consulted.
    return w->minimumSize() == w->maximumSize() ? w->minimumSize() : w->sizeHint();
}

} // namespace

// ---- RigRow ----

RigRow::RigRow(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), title_(title), content_(content) {
    auto* column = new QVBoxLayout(this);
    // The top margin is the strip paintEvent draws the heading in; with a smaller one the content
    // would cover the text.
    column->setContentsMargins(0, headingHeight() + kHeadingGap, 0, 0);
    column->setSpacing(0);
    column->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A pedal row's edge can move without this widget being resized, so the heading is repainted
    // on its signal. The amplifier row needs none: its edge depends on its width alone.
    if (auto* row = qobject_cast<PedalRow*>(content))
        connect(row, &PedalRow::leadingEdgeChanged, this, qOverload<>(&QWidget::update));
}

// Takes the taller of the two fonts, rounded up: heights of 13.2 and 12.9 give 14. It is static so
// that RigView can count it into its size hint.
int RigRow::headingHeight() {
    return static_cast<int>(
        std::ceil(std::max(QFontMetricsF(titleFont()).height(), QFontMetricsF(hintFont()).height())));
}

void RigRow::setHint(const QString& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    update();
}

int RigRow::leadingEdge() const {
    int edge = 0;
    if (auto* row = qobject_cast<PedalRow*>(content_))
        edge = row->leadingEdge();
    else if (auto* amp = qobject_cast<AmpAndCab*>(content_))
        edge = amp->leadingEdge();
    // A content wider than its row reports a negative edge; the clamp then keeps the heading's
    // start in view. An edge of -30 counts as 0.
    return content_->x() + std::max(edge, 0);
}

void RigRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int h = headingHeight();
    const QFont title = titleFont();
    p.setFont(title);
    p.setPen(Theme::secondary());
    const double x = leadingEdge();
    const double titleWidth = QFontMetricsF(title).horizontalAdvance(title_);
    // The 4 spare pixels keep rounding from clipping the last letter, since drawText clips to its
    // rectangle.
    p.drawText(QRectF(x, 0, titleWidth + 4, h), Qt::AlignLeft | Qt::AlignVCenter, title_);
    if (hint_.isEmpty()) return;
    p.setFont(hintFont());
    p.setPen(Theme::withOpacity(Theme::secondary(), 0.8));
    p.drawText(QRectF(x + titleWidth + kTitleHintGap, 0, width(), h), Qt::AlignLeft | Qt::AlignVCenter,
               hint_);
}

// ---- AmpAndCab ----

AmpAndCab::AmpAndCab(AppModel& model, QWidget* parent)
    : QWidget(parent), amp_(makeAmpHead(model, this)), cab_(makeCabinet(model, this)) {
    setObjectName(QStringLiteral("AmpAndCab"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fixed to the taller part, so both size hints can simply return height().
    setFixedHeight(std::max(partSize(amp_).height(), partSize(cab_).height()));
}

QSize AmpAndCab::sizeHint() const {
    return {partSize(amp_).width() + kAmpSpacing + kAmpArrowWidth + kAmpSpacing + partSize(cab_).width(),
            height()};
}

QSize AmpAndCab::minimumSizeHint() const {
    // A minimum width of 0 lets the window get narrower than the pair; leadingEdge() then turns
    // negative and both sides are cut alike.
    return {0, height()};
}

int AmpAndCab::leadingEdge() const {
    return (width() - sizeHint().width()) / 2;
}

void AmpAndCab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int x = leadingEdge();
    const QSize amp = partSize(amp_), cab = partSize(cab_);
    amp_->setGeometry(x, (height() - amp.height()) / 2, amp.width(), amp.height());
    // The gap is 6 + 16 + 6 = 28 pixels, the same sum as in sizeHint(), which leadingEdge()
    // centres by.
    cab_->setGeometry(x + amp.width() + 2 * kAmpSpacing + kAmpArrowWidth, (height() - cab.height()) / 2,
                      cab.width(), cab.height());
}

void AmpAndCab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // QRect::right() is the last pixel inside, hence the 1: a head at x 10 and 100 wide has
    // right() 109, and the arrow starts at 116.
    paintArrow(p, QRectF(amp_->geometry().right() + 1 + kAmpSpacing, 0, kAmpArrowWidth, height()));
}

// ---- RigView ----

RigView::RigView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), stomps_(new PedalRow(model, PedalRow::Section::stomps)),
      amp_(new AmpAndCab(model)), effects_(new PedalRow(model, PedalRow::Section::effects)) {
    setObjectName(QStringLiteral("RigView"));
    // The contents were made without a parent; each row's layout adopts its own.
    rows_[0] = new RigRow(LK(QStringLiteral("STOMPS")), stomps_, this);
    rows_[1] = new RigRow(LK(QStringLiteral("AMP & CAB")), amp_, this);
    rows_[2] = new RigRow(LK(QStringLiteral("EFFECTS")), effects_, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowSpacing);
    column->addStretch(1);
    for (RigRow* row : rows_)
        column->addWidget(row);
    column->addStretch(1);

    advancedWatch_ = model.advanced.subscribe([this] { refreshHints(); });
    refreshHints();
}

RigView::~RigView() = default;

void RigView::refreshHints() {
    // The rows that can be reordered say so while pedals can be picked up.
    const QString hint = model_.advanced() ? LK(QStringLiteral("drag a pedal to reorder")) : QString();
    rows_[0]->setHint(hint);
    rows_[2]->setHint(hint);
}

void RigView::finishAnimations() {
    stomps_->finishAnimations();
    effects_->finishAnimations();
}

QSize RigView::sizeHint() const {
    int width = 0, height = 0;
    for (RigRow* row : rows_) {
        width = std::max(width, row->content()->sizeHint().width());
        // Repeats the top margin RigRow sets, so a change to one belongs in the other. The two
        // gaps between the three rows are added at the end.
        height += RigRow::headingHeight() + kHeadingGap + row->content()->sizeHint().height();
    }
    return {width, height + 2 * kRowSpacing};
}

QSize RigView::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

} // namespace fv
