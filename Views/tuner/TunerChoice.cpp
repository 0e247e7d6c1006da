// What is being tuned: the instrument switch, the tuning button and the list of tunings.
#include "tuner/TunerView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/Icons.h"
#include "kit/Theme.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace fv {
namespace {

// `kInset` is the rim around the switch's buttons, `kGap` the space between them, and the pads lie
// between a button's edge and its title. The tuning button uses `kPadX` as well.
constexpr double kInset = 2;
constexpr double kGap = 2;
constexpr double kPadX = 12;
constexpr double kPadY = 6;

QFont switchFont() {
    return Theme::font(12, QFont::Bold);
}

QString instrumentTitle(TunerInstrument instrument) {
    switch (instrument) {
    case TunerInstrument::guitar:
        return LK(QStringLiteral("Guitar"));
    case TunerInstrument::bass:
        return LK(QStringLiteral("Bass"));
    case TunerInstrument::ukulele:
        return LK(QStringLiteral("Ukulele"));
    }
    // Reached only by a value outside the enumeration. With no default case, the compiler can warn
    // when an instrument is added without a title.
    return {};
}

// The summary is UTF-8 and is itself the text looked up for translation.
QString summaryOf(const Tuning& tuning) {
    const std::string s = tuning.summary();
    return LK(QString::fromUtf8(s.data(), qsizetype(s.size())));
}

// The listed families replace the theme's own, keeping its size and weight; the style hint asks
// for some other fixed-width font when none of them is installed.
QFont monospaced(double points, QFont::Weight weight) {
    QFont f = Theme::font(points, weight);
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC"),
                   QStringLiteral("Noto Sans Mono")});
    f.setStyleHint(QFont::Monospace);
    return f;
}

} // namespace

// ---- InstrumentSwitch ----

InstrumentSwitch::InstrumentSwitch(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("InstrumentSwitch"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Repaints on any change of the tuner settings, so an instrument chosen elsewhere shows here
    // too.
    subscriptions_.push_back(model.tunerSettings.subscribe([this] { update(); }));
}

// Walks the instruments in order, adding up widths, until it meets the one asked for. Titles 40
// and 30 wide give a first button at x = 2, 64 wide, and a second at 68, 54 wide. The size hint,
// hit testing and painting all rely on it, so they change together; an instrument not in the list
// gets an empty rectangle.
QRectF InstrumentSwitch::buttonRect(TunerInstrument instrument) const {
    const QFontMetricsF fm(switchFont());
    const double h = std::ceil(fm.height()) + 2 * kPadY;
    double x = kInset;
    for (TunerInstrument i : kTunerInstruments) {
        const double w = std::ceil(fm.horizontalAdvance(instrumentTitle(i))) + 2 * kPadX;
        if (i == instrument) return {x, kInset, w, h};
        x += w + kGap;
    }
    return {};
}

// The last button reaches furthest right and all share one height, so its corner plus the rim is
// the whole size.
QSize InstrumentSwitch::sizeHint() const {
    const QRectF last = buttonRect(kTunerInstruments.back());
    return {int(std::ceil(last.right() + kInset)), int(std::ceil(last.bottom() + kInset))};
}

// Points on the rim or in a gap belong to no button.
std::optional<TunerInstrument> InstrumentSwitch::at(QPointF point) const {
    for (TunerInstrument i : kTunerInstruments)
        if (buttonRect(i).contains(point)) return i;
    return std::nullopt;
}

// Remembers the button under a left press. Any other press forgets it and is left to the parent.
void InstrumentSwitch::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? at(event->position()) : std::nullopt;
    event->setAccepted(pressed_.has_value());
}

void InstrumentSwitch::mouseReleaseEvent(QMouseEvent* event) {
    // Takes the press and clears it in one step, so it can't count for a later release. A click
    // needs both ends on the same button; sliding off before letting go cancels it.
    const std::optional<TunerInstrument> pressed = std::exchange(pressed_, std::nullopt);
    if (!pressed) {
        event->ignore();
        return;
    }
    event->accept();
    // The current instrument too: choosing it again changes nothing.
    if (at(event->position()) == pressed) model_.selectInstrument(*pressed);
}

void InstrumentSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF all(rect());
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
    p.drawRoundedRect(all, all.height() / 2, all.height() / 2);
    p.setFont(switchFont());
    const TunerInstrument current = model_.tunerSettings().instrument;
    for (TunerInstrument i : kTunerInstruments) {
        const QRectF r = buttonRect(i);
        if (i == current) {
            // The turn before this one left its text pen set, which would outline the pill.
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::accent());
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
            p.setPen(QColor::fromRgbF(0, 0, 0, 0.85f));
        } else {
            p.setPen(Theme::withOpacity(Theme::text(), 0.75));
        }
        p.drawText(r, Qt::AlignCenter, instrumentTitle(i));
    }
}

// ---- TuningButton ----

TuningButton::TuningButton(AppModel& model, Observed<bool>& open, QWidget* parent)
    : TunerControl(parent), model_(model), open_(open) {
    setObjectName(QStringLiteral("TuningButton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(LK(QStringLiteral(
        "Browse this instrument's tunings. To make your own, use the pencil beside the strings.")));
    // Only flips the shared flag; the subscription to it below does the repainting, so a change
    // made elsewhere turns the chevron as well.
    action = [this] { open_ = !open_(); };
    // Serves both subscriptions, and is called once at the end of the constructor because the
    // accessible name must be right before anything changes.
    auto refresh = [this] {
        setAccessibleName(
            LK(QStringLiteral("Tuning: %1")).arg(localizedName(model_.tunerSettings().tuning())));
        update();
    };
    subscriptions_.push_back(model.tunerSettings.subscribe(refresh));
    subscriptions_.push_back(open.subscribe(refresh));
    refresh();
}

QSize TuningButton::sizeHint() const {
    return {240, 32};
}

QSize TuningButton::minimumSizeHint() const {
    return {120, 32};
}

void TuningButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, open_() ? 0.5f : 0.3f));
    p.drawRoundedRect(QRectF(rect()), 8, 8);

    const Tuning tuning = model_.tunerSettings().tuning();
    const QFont nameFont = Theme::font(13, QFont::Bold);
    const QFont summaryFont = Theme::font(12, QFont::DemiBold);
    constexpr double kChevron = 10;
    // The text ends here, 8 short of the chevron: at a width of 240 that is 210.
    const double right = width() - kPadX - kChevron - 8;
    const double mid = height() / 2.0;

    // The name keeps its width; the summary gives way first.
    double x = kPadX;
    // The name may take all the room up to `right`, 198 at a width of 240, and is shortened only
    // beyond that.
    const QString name = QFontMetricsF(nameFont).elidedText(localizedName(tuning), Qt::ElideRight, right - x);
    p.setFont(nameFont);
    p.setPen(Theme::text());
    // Half the capital height below the middle centres the capitals, whatever descenders the name
    // has.
    p.drawText(QPointF(x, mid + QFontMetricsF(nameFont).capHeight() / 2), name);
    x += QFontMetricsF(nameFont).horizontalAdvance(name) + 8;
    // With 12 or less left there is no room for a useful summary, so none is drawn.
    if (right - x > 12) {
        const QString summary =
            QFontMetricsF(summaryFont).elidedText(summaryOf(tuning), Qt::ElideRight, right - x);
        p.setFont(summaryFont);
        p.setPen(Theme::secondary());
        p.drawText(QPointF(x, mid + QFontMetricsF(summaryFont).capHeight() / 2), summary);
    }
    Icons::paint(p, open_() ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                 QRectF(width() - kPadX - kChevron, mid - kChevron / 2, kChevron, kChevron),
                 Theme::secondary());
}

// ---- TuningRow ----

TuningRow::TuningRow(Tuning tuning, bool selected, QWidget* parent)
    : TunerControl(parent), tuning_(std::move(tuning)), selected_(selected) {
    setObjectName(QStringLiteral("TuningRow"));
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reads the member, since the parameter has been moved from by now.
    setAccessibleName(LK(QStringLiteral("%1, %2")).arg(localizedName(tuning_), summaryOf(tuning_)));
}

void TuningRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Hovering wins over being selected; a row that is neither gets no fill.
    const double fill = hovering() ? 0.09 : selected_ ? 0.05 : 0.0;
    if (fill > 0) {
        p.setBrush(QColor::fromRgbF(1, 1, 1, float(fill)));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
    }
    constexpr double kPad = 10;
    constexpr double kCheck = 10;
    const double mid = height() / 2.0;
    // The checkmark keeps its place when hidden, so the names line up.
    if (selected_)
        Icons::paint(p, QStringLiteral("checkmark"), QRectF(kPad, mid - kCheck / 2, kCheck, kCheck),
                     Theme::accent());

    const QFont summaryFont = monospaced(12, QFont::Medium);
    const QString summary = summaryOf(tuning_);
    // Measured before the name is laid out: the summary is drawn in full against the right edge,
    // and the name gets what remains.
    const double summaryW = QFontMetricsF(summaryFont).horizontalAdvance(summary);
    p.setFont(summaryFont);
    p.setPen(Theme::secondary());
    p.drawText(QPointF(width() - kPad - summaryW, mid + QFontMetricsF(summaryFont).capHeight() / 2), summary);

    const QFont nameFont = Theme::font(13, selected_ ? QFont::Bold : QFont::DemiBold);
    const double x = kPad + kCheck + 8;
    // At a width of 300 with a summary 80 wide, the name starts at 28 and has 174 before it is
    // shortened.
    const QString name = QFontMetricsF(nameFont).elidedText(localizedName(tuning_), Qt::ElideRight,
                                                            width() - kPad - summaryW - 8 - x);
    p.setFont(nameFont);
    p.setPen(Theme::text());
    p.drawText(QPointF(x, mid + QFontMetricsF(nameFont).capHeight() / 2), name);
}

// ---- TuningList ----

TuningList::TuningList(AppModel& model, std::function<void()> done, QWidget* parent)
    : QWidget(parent), model_(model), done_(std::move(done)) {
    setObjectName(QStringLiteral("TuningList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the rows follow the list's width; with the horizontal bar off, anything wider could not
    // be scrolled to.
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_);
    // Any change of the settings builds all the rows again, which covers the instrument, the
    // custom tuning and the checkmark.
    subscriptions_.push_back(model.tunerSettings.subscribe([this] { rebuild(); }));
    rebuild();
}

// Replaces the scroll area's content with one row for each tuning of the current instrument.
// `takeWidget` hands the old content back to the caller, so it has to be deleted here.
void TuningList::rebuild() {
    // The old rows go once the event that may have come from one of them is over.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // These pointers belong to the old content and would dangle once it is deleted.
    rows_.clear();
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    const TunerSettings& settings = model_.tunerSettings();
    const std::string inUse = settings.tuning().id;
    for (const Tuning& tuning : tuningList(settings.instrument, settings.customTuning())) {
        auto* row = new TuningRow(tuning, tuning.id == inUse, content);
        const QString id = QString::fromStdString(tuning.id);
        // Choosing a tuning can bring on a rebuild while this action is still running. The old row
        // is only marked for deletion then, so the action can go on to call `done_`.
        row->action = [this, id] {
            model_.selectTuning(id);
            if (done_) done_();
        };
        stack->addWidget(row);
        rows_.push_back(row);
    }
    // Takes up spare height, so the rows stay together at the top.
    stack->addStretch(1);
    scroll_->setWidget(content);
    // `setWidget` turns the background fill on, so it has to be turned off again after that call.
    content->setAutoFillBackground(false); // the panel shows through
    // Follows the number of rows, so it is set anew with each rebuild.
    scroll_->setFixedHeight(int(tuningListHeight(int(rows_.size()))));
}

} // namespace fv
