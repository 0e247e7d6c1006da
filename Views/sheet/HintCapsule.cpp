/*
 * Shows one hint at a time in a rounded pill, or hides when there is none. refresh() asks
 * SheetHints what the page calls for and, only when that differs from the hint shown, has build()
 * make a new body, behind which paintEvent() draws the pill. The buttons act on the page, its book
 * or the model and not on the capsule, so its content changes only through refresh().
 */
#include "sheet/HintCapsule.h"

#include "core/AppModel.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "sheetpage/SheetPageState.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace fv {

namespace {

constexpr int kPadX = 14;
constexpr int kSpacing = 10;

// The chord's name on an accent plate.
QLabel* chordChip(const QString& name, QWidget* parent) {
    auto* chip = new QLabel(name, parent);
    // Plain text keeps Qt from reading a name that looks like markup as rich text.
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(Theme::font(13, Theme::kHeavy));
    chip->setStyleSheet(QStringLiteral("QLabel { color: black; background: %1; border-radius: 5px; "
                                       "padding: 2px 7px; }")
                            .arg(Theme::accent().name()));
    return chip;
}

QLabel* message(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(12, Theme::kSemibold));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Theme::text());
    label->setPalette(pal);
    return label;
}

QLabel* symbol(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::icon(QString::fromLatin1(name), Theme::accent()).pixmap(QSize(16, 16)));
    return label;
}

QPushButton* button(const QString& title, const QString& help, QWidget* parent,
                    std::function<void()> action) {
    auto* b = new QPushButton(title, parent);
    b->setFont(Theme::font(11, Theme::kSemibold));
    if (!help.isEmpty()) b->setToolTip(help);
    // The parent is the context object, so the connection ends with the body the button sits in.
    QObject::connect(b, &QPushButton::clicked, parent, [action = std::move(action)] { action(); });
    return b;
}

} // namespace

HintCapsule::HintCapsule(SheetPageState& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("SheetHint"));
    // Leaves the corners outside the rounded ends see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPadX, 0, kPadX, 0);
    // Holds the widget at the layout's size hint, so its width follows the body.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.5));
    shadow->setBlurRadius(20); // Qt's blur radius spans the whole fade; a 10-point shadow radius is half
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);
    hide();
}

void HintCapsule::refresh() {
    std::optional<SheetHint> hint = SheetHints::hint(page_);
    if (hint == shown_) {
        // The same hint: only the check box may have to follow the book.
        if (auto* keep = findChild<QCheckBox*>(QStringLiteral("KeepPlacing"))) {
            // Without the blocker, setChecked() would emit toggled and write the value straight
            // back into the book.
            const QSignalBlocker quiet(keep);
            keep->setChecked(page_.book.placementStays());
        }
        // Two empty hints are equal too, so this path also keeps the capsule hidden.
        setVisible(shown_.has_value());
        return;
    }
    shown_ = std::move(hint);
    if (body_) {
        // The old body may hold the button whose click led here.
        layout()->removeWidget(body_);
        // deleteLater() acts only once control is back in the event loop, so the old body is
        // hidden now to keep it from showing beside the new one.
        body_->hide();
        body_->deleteLater();
        body_ = nullptr;
    }
    if (shown_) {
        body_ = build(*shown_);
        layout()->addWidget(body_);
    }
    setVisible(shown_.has_value());
    // Takes the new body's size at once instead of waiting for the layout's next pass.
    adjustSize();
}

// Makes the row for one hint and returns it as a child of the capsule. The hint is read only
// during the call; the handlers capture none of it.
QWidget* HintCapsule::build(const SheetHint& hint) {
    using Kind = SheetHint::Kind;
    auto* body = new QWidget(this);
    // One height for all kinds; the capsule's layout adds no vertical margin, so the pill stays
    // equally tall when the hint changes.
    body->setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    // The handlers capture these references by reference, which binds them to the objects and not
    // to the local names, so they stay valid after build() returns for as long as the page and
    // model live.
    SheetPageState& page = page_;
    AppModel& model = page.model;
    switch (hint.kind) {
    case Kind::placing: {
        row->addWidget(chordChip(hint.chip, body), 0, Qt::AlignVCenter);
        row->addWidget(message(hint.message, body));
        auto* keep = new QCheckBox(SheetHints::keepPlacing(), body);
        keep->setObjectName(QStringLiteral("KeepPlacing"));
        keep->setFont(Theme::font(11, Theme::kSemibold));
        keep->setToolTip(SheetHints::keepPlacingHelp());
        // Set before the connection is made, so the starting value is not written back to the
        // book.
        keep->setChecked(page.book.placementStays());
        QObject::connect(keep, &QCheckBox::toggled, body,
                         [&page](bool on) { page.book.placementStays = on; });
        row->addWidget(keep);
        row->addWidget(button(SheetHints::done(), SheetHints::stopPlacingHelp(), body,
                              [&page] { page.book.placing = std::nullopt; }));
        break;
    }
    case Kind::picked:
        row->addWidget(chordChip(hint.chip, body), 0, Qt::AlignVCenter);
        row->addWidget(message(hint.message, body));
        row->addWidget(
            button(SheetHints::remove(), SheetHints::removeHelp(), body, [&page] { page.removePicked(); }));
        break;
    case Kind::tapping:
        row->addWidget(symbol("hand.tap.fill", body));
        row->addWidget(message(hint.message, body));
        // An empty count gets no label, which would otherwise leave an extra gap in the row.
        if (!hint.count.isEmpty()) {
            auto* count = message(hint.count, body);
            // Replaces the font and colour that message() has just set, so the count stands out
            // from the text beside it.
            count->setFont(Theme::font(11, QFont::Bold));
            QPalette pal = count->palette();
            pal.setColor(QPalette::WindowText, Theme::accent());
            count->setPalette(pal);
            row->addWidget(count);
        }
        row->addWidget(button(SheetHints::done(), SheetHints::stopTappingHelp(), body,
                              [&page] { page.tapping = false; }));
        break;
    case Kind::listening: {
        auto* bar = new QProgressBar(body);
        bar->setRange(0, 1000);
        // The share is clamped and scaled to the bar's 1000 steps: 0.4567 gives 457 and 1.2 gives
        // 1000. The bar is filled only here, so new progress appears when a differing hint
        // rebuilds the body.
        bar->setValue(int(std::lround(std::clamp(hint.progress, 0.0, 1.0) * 1000)));
        bar->setTextVisible(false);
        bar->setFixedSize(90, 6);
        row->addWidget(bar);
        row->addWidget(message(hint.message, body));
        // The empty help text leaves the button without a tooltip.
        row->addWidget(button(SheetHints::cancel(), {}, body, [&model] { model.cancelSyncAnalysis(); }));
        break;
    }
    case Kind::suggestions:
        row->addWidget(symbol("waveform", body));
        row->addWidget(message(hint.message, body));
        row->addWidget(
            button(SheetHints::accept(), SheetHints::acceptHelp(), body, [&model] { model.acceptSync(); }));
        row->addWidget(button(SheetHints::discard(), {}, body, [&model] { model.discardSuggestions(); }));
        break;
    case Kind::notice:
        row->addWidget(message(hint.message, body));
        row->addWidget(button(SheetHints::ok(), {}, body, [&model] { model.syncNotice = std::nullopt; }));
        break;
    }
    return body;
}

void HintCapsule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole outline
    // inside the widget. A 200 by 30 widget gives a box of 199 by 29.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles, 14.5 for a box 29 high.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    // Filled first, so the panel colour does not cover the inner half of the outline.
    p.fillPath(capsule, Theme::panel());
    p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.7), 1));
    p.drawPath(capsule);
}

} // namespace fv
