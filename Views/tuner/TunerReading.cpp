// The reading on the tuner panel: the needle gauge, the big note, the readout line, and the status line
// of what the tuner listens with, with its microphone level.
#include "tuner/TunerView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/Icons.h"
#include "kit/Theme.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace fv {
namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

// A width of text as the painter lays it out.
double textWidth(const QFont& font, const QString& text) {
    // The float metrics keep fractions, which the callers need when they add up several widths
    // before centring.
    return QFontMetricsF(font).horizontalAdvance(text);
}

// A capsule `size` wide and high, centred on `centre`.
QRectF centred(QPointF centre, QSizeF size) {
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

} // namespace

QColor closenessColor(Closeness closeness) {
    // There is no default case, so a compiler can warn when a new closeness is added. `none` falls
    // through to the neutral colour at the end.
    switch (closeness) {
    case Closeness::ok:
        return Theme::ok();
    case Closeness::warn:
        return Theme::warn();
    case Closeness::bad:
        return Theme::bad();
    case Closeness::none:
        break;
    }
    return Theme::secondary();
}

// ---- TunerControl ----

TunerControl::TunerControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
}

// Does nothing when the control is disabled or has no action; EarStatus relies on this when it
// clears its button's action.
void TunerControl::click() {
    if (!isEnabled() || !action) return;
    // The action may rebuild the view that holds this control: run a copy.
    const std::function<void()> run = action;
    run();
}

// The clickable area is the whole rectangle unless a control narrows it, as the round ones do.
// Both press and release test against it.
QPainterPath TunerControl::hitShape() const {
    QPainterPath path;
    path.addRect(QRectF(rect()));
    return path;
}

void TunerControl::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QWidget::enterEvent(event);
}

void TunerControl::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QWidget::leaveEvent(event);
}

void TunerControl::mousePressEvent(QMouseEvent* event) {
    // An ignored press travels up to the parents. A click on the corner beside a round button thus
    // ends at the overlay, which sees that it is inside the panel and leaves it open.
    if (event->button() != Qt::LeftButton || !hitShape().contains(event->position())) {
        event->ignore();
        return;
    }
    // Remembers that the press began here, so a release is a click only after a press of the same
    // control.
    down_ = true;
    event->accept();
}

void TunerControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !down_) {
        event->ignore();
        return;
    }
    // The state is cleared and the event accepted before click(), because the action may replace
    // this control. Nothing of it is touched afterwards.
    down_ = false;
    event->accept();
    // Letting go outside the shape cancels the click.
    if (hitShape().contains(event->position())) click();
}

// ---- CentsGauge ----

CentsGauge::CentsGauge(QWidget* parent) : QWidget(parent), color_(Theme::secondary()) {
    setObjectName(QStringLiteral("CentsGauge"));
    setFixedHeight(54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // `cents_` is the latest reading and `shown_` the place where the needle is drawn. The
    // animation moves only `shown_`, so short jumps between readings look like a swing.
    glide_ = new QVariantAnimation(this);
    glide_->setDuration(80);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toFloat();
        update();
    });
}

// The colour and the active state apply at once; only the needle's position glides.
void CentsGauge::setReading(float cents, bool active, const QColor& color) {
    // Compared before the value is overwritten. An unchanged reading leaves a running glide to
    // finish.
    const bool moved = cents != cents_;
    cents_ = cents;
    active_ = active;
    color_ = color;
    if (moved) {
        glide_->stop();
        // A gauge that is hidden or has no pitch jumps straight to the value, as there is no
        // needle to watch.
        if (isVisible() && active) {
            // The glide begins where the needle is now. If it is at 6 on the way from 0 to 10 when
            // -4 arrives, it moves from 6 to -4 without first jumping.
            glide_->setStartValue(shown_);
            glide_->setEndValue(cents);
            glide_->start();
        } else {
            shown_ = cents;
        }
    }
    update();
}

// This is the place for the latest reading, not for the needle midway through a glide.
double CentsGauge::needleCentre() const {
    return needleX(width(), cents_);
}

void CentsGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double w = width();
    constexpr double kMid = 15;

    // The in-tune zone.
    p.setBrush(Theme::withOpacity(Theme::ok(), 0.18));
    p.drawRoundedRect(centred({w / 2, kMid}, {0.06 * w, 30}), 3, 3);

    // A tick every 5 cents; longer and brighter every 25.
    for (int n = -10; n <= 10; ++n) {
        // n counts steps of 5 cents, so -10 to 10 covers -50 to +50. The remainder is 0 for -10,
        // -5, 0, 5 and 10, negative values included.
        const bool major = n % 5 == 0;
        p.setBrush(QColor::fromRgbF(1, 1, 1, major ? 0.5f : 0.2f));
        p.drawRect(centred({tickX(w, n), kMid}, {n == 0 ? 2.0 : 1.0, major ? 22.0 : 12.0}));
    }

    if (active_) {
        const QRectF needle = centred({needleX(w, shown_), kMid}, {5, 36});
        // A soft glow in the reading's colour.
        for (int i = 6; i >= 1; --i) {
            // Six shapes are laid over each other, the widest first. The outermost has an opacity
            // of 0.014 and the innermost 0.084; as they overlap, the colour builds up towards the
            // needle. The corner radius grows with the spread to keep the outlines parallel.
            const double spread = i;
            p.setBrush(Theme::withOpacity(color_, 0.7 * 0.12 * (7 - i) / 6.0));
            p.drawRoundedRect(needle.adjusted(-spread, -spread, spread, spread), 2.5 + spread, 2.5 + spread);
        }
        p.setBrush(color_);
        p.drawRoundedRect(needle, 2.5, 2.5);
    }

    p.setFont(Theme::font(11, QFont::DemiBold));
    p.setPen(Theme::secondary());
    // The labels use what is left below 38, a strip 16 high at the fixed height of 54.
    const QRectF labels(0, 38, w, height() - 38);
    p.drawText(labels, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("\u266D -50"));
    p.drawText(labels, Qt::AlignRight | Qt::AlignTop, QStringLiteral("+50 \u266F"));
}

// ---- TunerNoteLine ----

TunerNoteLine::TunerNoteLine(QWidget* parent)
    : QWidget(parent), note_(TunerModel::kNoNote), color_(Theme::secondary()) {
    setObjectName(QStringLiteral("TunerNoteLine"));
    setFixedHeight(104);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TunerNoteLine::setNote(const QString& note, std::optional<int> octave, const QColor& color) {
    // Readings often repeat the same note, so nothing is repainted or renamed unless one of the
    // three values differs.
    if (note == note_ && octave == octave_ && color == color_) return;
    note_ = note;
    octave_ = octave;
    color_ = color;
    // Note and octave are read out as one name, such as A4; without an octave the note stands
    // alone.
    setAccessibleName(octave ? note + QString::number(*octave) : note);
    update();
}

void TunerNoteLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont big = Theme::font(96, QFont::Bold);
    const QFont small = Theme::font(30, QFont::DemiBold);
    const QString octave = octave_ ? QString::number(*octave_) : QString();
    const double noteW = textWidth(big, note_);
    // The gap of 2 counts only when there is an octave, so a lone note is centred by itself.
    const double octaveW = octave.isEmpty() ? 0.0 : 2.0 + textWidth(small, octave);
    // Note and octave are centred as one block. In a width of 468 with a note 70 wide and an
    // octave 17 wide, the block is 89 and starts at 189.5.
    const double left = (width() - noteW - octaveW) / 2;
    // Both on one baseline, the capitals centred in the line.
    const double baseline = height() / 2.0 + QFontMetricsF(big).capHeight() / 2.0;
    p.setFont(big);
    p.setPen(color_);
    p.drawText(QPointF(left, baseline), note_);
    if (!octave.isEmpty()) {
        p.setFont(small);
        p.setPen(Theme::secondary());
        p.drawText(QPointF(left + noteW + 2.0, baseline), octave);
    }
}

// ---- TunerReadout ----

TunerReadout::TunerReadout(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), color_(Theme::secondary()) {
    setObjectName(QStringLiteral("TunerReadout"));
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const TunerModel& t = model.tuner;
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    watch(t.hasPitch);
    watch(t.cents);
    watch(t.frequency);
    watch(t.string);
    watch(t.target);
    // The settings are watched too: the prompt shown without a pitch and the flats in the
    // direction text both come from the tuning.
    watch(model.tunerSettings);
    refresh();
}

// The colour arrives from the overlay and not from the model, so it is the one input that
// refresh() does not read.
void TunerReadout::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void TunerReadout::refresh() {
    const TunerModel& t = model_.tuner;
    const Tuning tuning = model_.tunerSettings().tuning();
    // With a pitch there are two parts, the direction and the detail. Without one the direction
    // must be cleared, or the last arrow would stay beside the prompt.
    if (t.hasPitch()) {
        direction_ = tunerDirection(t.cents(), t.string(), t.target(), tuning.flats);
        text_ = tunerDetail(t.frequency(), t.cents());
    } else {
        direction_.reset();
        text_ = tunerPrompt(tuning);
    }
    setAccessibleName(direction_ ? direction_->text + QStringLiteral(", ") + text_ : text_);
    update();
}

void TunerReadout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = Theme::font(13, QFont::DemiBold);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double baseline = height() / 2.0 + fm.capHeight() / 2.0;
    constexpr double kSymbol = 13;
    constexpr double kSymbolGap = 5;

    double total = textWidth(font, text_);
    QString symbol;
    // The arrows take the colour of the reading; the in-tune mark has its own, whatever that
    // colour is.
    QColor tone = color_;
    if (direction_) {
        switch (direction_->kind) {
        case TunerDirection::Kind::inTune:
            symbol = QStringLiteral("checkmark.circle.fill");
            tone = Theme::ok();
            break;
        case TunerDirection::Kind::up:
            symbol = QStringLiteral("arrow.up");
            break;
        case TunerDirection::Kind::down:
            symbol = QStringLiteral("arrow.down");
            break;
        }
        // The full width has to be known before drawing starts, as the line is centred as one
        // block. A direction 60 wide and a text 90 wide give 13 + 5 + 60 + 14 + 90 = 182; in 468
        // the block starts at 143 and the text at 235. The steps of `x` below must match this sum.
        total += kSymbol + kSymbolGap + textWidth(font, direction_->text) + 14;
    }
    double x = (width() - total) / 2;
    if (direction_) {
        Icons::paint(p, symbol, QRectF(x, (height() - kSymbol) / 2, kSymbol, kSymbol), tone);
        x += kSymbol + kSymbolGap;
        p.setPen(tone);
        p.drawText(QPointF(x, baseline), direction_->text);
        x += textWidth(font, direction_->text) + 14;
    }
    p.setPen(Theme::secondary());
    p.drawText(QPointF(x, baseline), text_);
}

// ---- MicLevel ----

MicLevel::MicLevel(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("MicLevel"));
    setFixedSize(44, 5);
    setAccessibleName(LK(QStringLiteral("Microphone level")));
    // The level is followed here and not in EarStatus, so a new level repaints this small bar
    // without rebuilding the status line.
    subscriptions_.push_back(model.tuner.levelDb.subscribe([this] { update(); }));
}

double MicLevel::fraction() const {
    return micLevelFraction(model_.tuner.levelDb());
}

void MicLevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    p.setBrush(Theme::withOpacity(kWhite, 0.08));
    p.drawRoundedRect(QRectF(rect()), r, r);
    const double filled = fraction() * width();
    if (filled <= 0) return;
    p.setBrush(Theme::ok());
    // A short fill gets a smaller horizontal radius so that it still fits: at a fraction of 0.05
    // it is 2.2 wide and the radius is 1.1 instead of 2.5.
    p.drawRoundedRect(QRectF(0, 0, filled, height()), std::min(r, filled / 2), r);
}

// ---- TunerTextButton ----

TunerTextButton::TunerTextButton(QWidget* parent) : TunerControl(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TunerTextButton::setTitle(const QString& title) {
    title_ = title;
    setAccessibleName(title);
    // The size hint depends on the title, so the layout has to be told to ask for it again.
    updateGeometry();
    update();
}

QSize TunerTextButton::sizeHint() const {
    const QFont font = Theme::font(11, QFont::DemiBold);
    // Ten points of room on each side of the title.
    return {int(std::ceil(textWidth(font, title_))) + 20, 20};
}

void TunerTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withOpacity(kWhite, hovering() ? 0.18 : 0.12));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setFont(Theme::font(11, QFont::DemiBold));
    p.setPen(Theme::text());
    p.drawText(QRectF(rect()), Qt::AlignCenter, title_);
}

// ---- EarStatus ----

EarStatus::EarStatus(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("EarStatus"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    icon_ = new QLabel(this);
    icon_->setFixedSize(13, 13);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText); // a device's name is shown as it is
    text_->setWordWrap(true);
    text_->setFont(Theme::font(11, QFont::DemiBold));
    // Room for two lines and no more, with one point against rounding. The font must already be
    // set, since the line height is measured from it.
    text_->setMaximumHeight(int(std::ceil(2 * QFontMetricsF(text_->font()).lineSpacing())) + 1);
    level_ = new MicLevel(model, this);
    button_ = new TunerTextButton(this);
    button_->setObjectName(QStringLiteral("EarStatusButton"));
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addWidget(level_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the button at the right edge and the bar
    // close to the text.
    row->addStretch(1);
    row->addWidget(button_, 0, Qt::AlignVCenter);

    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    watch(model.tunerEar);
    watch(model.devices);
    watch(model.config);
    refresh();
}

// Builds the whole line anew from the model. It must set each part both ways, since the widgets
// are kept from one state to the next.
void EarStatus::refresh() {
    line_ = earStatus(model_.tunerEar(), model_.tunerInputUsable());
    // A line without a symbol has nothing to say, so the row hides itself. That changes the
    // panel's height, and the overlay centres the panel again through its event filter.
    const bool empty = line_.symbol.isEmpty();
    setVisible(!empty);
    if (empty) return;

    const QColor tone = line_.warns ? Theme::warn() : Theme::secondary();
    QPixmap symbol(QSize(26, 26));
    // 26 pixels at a ratio of 2 fill the 13-point label, so the icon stays sharp on dense screens.
    symbol.setDevicePixelRatio(2.0);
    symbol.fill(Qt::transparent);
    {
        QPainter p(&symbol);
        Icons::paint(p, line_.symbol, QRectF(0, 0, 13, 13), tone);
    }
    icon_->setPixmap(symbol);
    text_->setText(line_.text);
    QPalette pal = text_->palette();
    pal.setColor(QPalette::WindowText, tone);
    text_->setPalette(pal);
    level_->setVisible(line_.showsLevel);

    // There is no microphone permission to grant on this system, so that state offers no button.
    const bool offers =
        line_.action != EarStatusLine::Action::none && line_.action != EarStatusLine::Action::openSettings;
    button_->setVisible(offers);
    // The title must be set before the button's width is asked for below, or the room would be
    // worked out from the previous title.
    button_->setTitle(line_.actionTitle);
    // The text takes one line when it fits beside the bar and the button, else wraps to two.
    constexpr int kRowWidth = 468;
    // The row is as wide as the panel less its two margins. The icon and a gap leave 447, the
    // level bar takes that to 395, and a button 90 wide takes it to 297.
    int room = kRowWidth - icon_->width() - 8;
    if (line_.showsLevel) room -= level_->width() + 8;
    if (offers) room -= button_->sizeHint().width() + 8;
    const int wanted = int(std::ceil(QFontMetricsF(text_->font()).horizontalAdvance(line_.text))) + 2;
    // A wrapping label may settle for less width than its text needs, so the width is demanded. A
    // text of 250 with room for 297 gets 250 and one line; a text of 350 gets 297 and wraps. The
    // lower bound of 0 covers a button wider than the row.
    text_->setMinimumWidth(std::max(0, std::min(wanted, room)));
    button_->setToolTip(line_.actionHelp);
    // The actions hold the model and not this row. One of them can bring refresh() back while it
    // runs and replace `button_->action`, which works because click() runs a copy.
    AppModel& model = model_;
    switch (line_.action) {
    case EarStatusLine::Action::useGuitarInput:
        button_->action = [&model] {
            model.tunerSettings.modify([](TunerSettings& s) { s.prefersMicrophone = false; });
        };
        break;
    case EarStatusLine::Action::useMicrophone:
        button_->action = [&model] {
            model.tunerSettings.modify([](TunerSettings& s) { s.prefersMicrophone = true; });
        };
        break;
    case EarStatusLine::Action::startAudio:
        button_->action = [&model] { model.startAudio(); };
        break;
    case EarStatusLine::Action::openSettings:
    case EarStatusLine::Action::none:
        // Clears an action left from an earlier state, so a stale one cannot run.
        button_->action = nullptr;
        break;
    }
}

} // namespace fv
