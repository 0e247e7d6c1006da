// The tuner panel over the main window: the dimmed backdrop, the panel with its shadow, its header, and
// the order of the rows inside; it fades in and out with `showTuner`.
#include "tuner/TunerView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/Icons.h"
#include "kit/Theme.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVariantAnimation>

#include <cmath>
#include <vector>

namespace fv {
namespace {

// The layout margins take 26 from each side, which leaves 468 for the rows. EarStatus::refresh
// holds that 468 as its own constant, so a change here or to the margins has to be made there too.
constexpr int kPanelWidth = 520;
constexpr double kCorner = 20;
constexpr double kShadowRadius = 30;
constexpr double kShadowDrop = 12;
// The blur radius in panelShadow comes to 8 pixels at half size, and three passes spread it 24
// pixels, which is 48 points. A pad of 60 keeps the faded edge inside the image; with less, the
// shadow would end in a visible cut.
constexpr int kShadowPad = 60;
constexpr double kShadowScale = 0.5; // the shadow is blurred at half size; it is soft anyway

// Three passes of a box blur over an alpha buffer approach a Gaussian.
void blur(std::vector<float>& a, int w, int h, int radius) {
    // One scratch line serves both directions, so it is as long as the longer side.
    std::vector<float> line(size_t(std::max(w, h)));
    // `at(k, i)` returns a reference to sample i of line k. The same code therefore runs along
    // rows or columns, depending on the accessor it is given.
    auto pass = [&](int count, int length, auto at) {
        for (int k = 0; k < count; ++k) {
            double sum = 0;
            // The sum starts as the window centred on sample 0. Positions before the start repeat
            // the edge sample, so the window holds 2 * radius + 1 values from the first step on.
            for (int i = -radius; i <= radius; ++i)
                sum += at(k, std::clamp(i, 0, length - 1));
            for (int i = 0; i < length; ++i) {
                line[size_t(i)] = float(sum / (2 * radius + 1));
                // The window slides by one: the sample entering on the right is added and the one
                // leaving on the left is taken off, so the cost per sample does not grow with the
                // radius. With radius 8, the step from i = 0 adds sample 9 and drops sample 0,
                // standing in for -8.
                sum += at(k, std::min(i + radius + 1, length - 1)) - at(k, std::max(i - radius, 0));
            }
            // Results are copied back only after the whole line is done, because the sliding sum
            // still reads unblurred samples behind the current one.
            for (int i = 0; i < length; ++i)
                at(k, i) = line[size_t(i)];
        }
    };
    for (int round = 0; round < 3; ++round) {
        // A box blur splits into rows and then columns, which gives the same square window for far
        // fewer additions.
        pass(h, w, [&](int y, int x) -> float& { return a[size_t(y * w + x)]; });
        pass(w, h, [&](int x, int y) -> float& { return a[size_t(y * w + x)]; });
    }
}

// Black at 60 % under a rounded panel of `size`, blurred, with `kShadowPad` points around it.
QImage panelShadow(QSize size) {
    // The image covers panel and pad at half size: a panel 520 wide gives (520 + 120) * 0.5 = 320
    // pixels.
    const int w = int(std::ceil((size.width() + 2 * kShadowPad) * kShadowScale));
    const int h = int(std::ceil((size.height() + 2 * kShadowPad) * kShadowScale));
    QImage shape(w, h, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read below.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // With this scale the rectangle can be given in points; its corner at (60, 60) lands on
        // pixel (30, 30).
        p.scale(kShadowScale, kShadowScale);
        p.drawRoundedRect(QRectF(kShadowPad, kShadowPad, size.width(), size.height()), kCorner, kCorner);
    }
    // The blur works on floats so that six passes over the buffer do not pile up rounding errors.
    std::vector<float> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha[size_t(y * w + x)] = float(qAlpha(shape.pixel(x, y)));
    // A shadow's radius is about two standard deviations of its blur.
    blur(alpha, w, h, int(std::lround(kShadowRadius / 2 * kShadowScale)));
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        // The format stores one QRgb per pixel, so a scan line can be written directly. Black has
        // the same value premultiplied or not, which is why only the alpha needs computing: full
        // cover, 255, becomes 153.
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            px[x] = qRgba(0, 0, 0, int(std::lround(alpha[size_t(y * w + x)] * 0.6)));
    }
    return out;
}

QLabel* titleLabel(QWidget* parent) {
    auto* title = new QLabel(LK(QStringLiteral("TUNER")), parent);
    QFont font = Theme::font(12, Theme::kHeavy);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    title->setFont(font);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, Theme::secondary());
    title->setPalette(pal);
    return title;
}

} // namespace

// ---- TunerMuteSwitch ----

namespace {
constexpr double kTrackW = 26;
constexpr double kTrackH = 15;

// Shared by sizeHint and paintEvent, so the measured width and the drawn text agree.
QFont muteFont() {
    return Theme::font(11, QFont::DemiBold);
}

QString muteTitle() {
    return LK(QStringLiteral("Mute output"));
}
} // namespace

// The switch keeps no on/off state of its own. A click flips the model's value, and the
// subscription repaints from it, so a change made elsewhere shows here as well.
TunerMuteSwitch::TunerMuteSwitch(AppModel& model, QWidget* parent) : TunerControl(parent), model_(model) {
    setObjectName(QStringLiteral("TunerMuteSwitch"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(muteTitle());
    // The model applies the mute to the output as the value changes.
    action = [this] { model_.tunerMutesOutput = !model_.tunerMutesOutput(); };
    subscriptions_.push_back(model.tunerMutesOutput.subscribe([this] { update(); }));
}

QSize TunerMuteSwitch::sizeHint() const {
    // The title, a gap of 8 and the track, rounded up so the text is not squeezed: a title 70.3
    // wide gives 104.3, so 105.
    return {int(std::ceil(QFontMetricsF(muteFont()).horizontalAdvance(muteTitle()) + 8 + kTrackW)), 20};
}

void TunerMuteSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = muteFont();
    p.setFont(font);
    p.setPen(Theme::text());
    const double mid = height() / 2.0;
    // The point given to drawText is the baseline. Half the capital height below the middle
    // centres the capitals: at height 20 and capitals 8 high, the baseline is at 14.
    p.drawText(QPointF(0, mid + QFontMetricsF(font).capHeight() / 2), muteTitle());

    const bool on = model_.tunerMutesOutput();
    const QRectF track(width() - kTrackW, mid - kTrackH / 2, kTrackW, kTrackH);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? Theme::accent() : QColor::fromRgbF(1, 1, 1, 0.2f));
    p.drawRoundedRect(track, kTrackH / 2, kTrackH / 2);
    // The knob is 12 across with 1.5 left around it inside the track. In a widget 105 wide the
    // track starts at 79, so the knob's left edge is at 80.5 when off and 91.5 when on.
    const double knob = kTrackH - 3;
    const double x = on ? track.right() - 1.5 - knob : track.left() + 1.5;
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(x, mid - knob / 2, knob, knob));
}

// ---- TunerOverlay ----

TunerOverlay::TunerOverlay(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), instrument_(model.tunerSettings().instrument) {
    // Lets the overlay take the keyboard focus that setVisible gives it, so that keyPressEvent is
    // reached.
    setFocusPolicy(Qt::StrongFocus);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("TunerPanel"));
    // The panel's layout requests go to the panel, not to the overlay; the filter is how
    // placePanel hears of them.
    panel_->installEventFilter(this);
    rows_ = new QVBoxLayout(panel_);
    rows_->setContentsMargins(26, 26, 26, 26);
    rows_->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(titleLabel(panel_), 0, Qt::AlignVCenter);
    header->addStretch(1);
    mute_ = new TunerMuteSwitch(model, panel_);
    header->addWidget(mute_, 0, Qt::AlignVCenter);
    close_ = new TunerSymbolButton(TunerSymbolButton::Shape::close, panel_);
    close_->setObjectName(QStringLiteral("TunerClose"));
    close_->setSymbol(QStringLiteral("xmark"));
    close_->setAccessibleName(LK(QStringLiteral("Close")));
    close_->action = [this] { close(); };
    header->addWidget(close_, 0, Qt::AlignVCenter);
    rows_->addLayout(header);

    auto* choice = new QHBoxLayout;
    choice->setSpacing(10);
    instruments_ = new InstrumentSwitch(model, panel_);
    tuningButton_ = new TuningButton(model, browsing_, panel_);
    choice->addWidget(instruments_, 0, Qt::AlignVCenter);
    choice->addWidget(tuningButton_, 1, Qt::AlignVCenter);
    rows_->addLayout(choice);

    // The callback only clears `browsing_`. Its subscription below then runs refreshRows, which
    // swaps the list for the reading.
    list_ = new TuningList(
        model, [this] { browsing_ = false; }, panel_);
    note_ = new TunerNoteLine(panel_);
    gauge_ = new CentsGauge(panel_);
    readout_ = new TunerReadout(model, panel_);
    strings_ = new StringRow(model, editing_, panel_);
    status_ = new EarStatus(model, panel_);
    for (QWidget* w : std::initializer_list<QWidget*>{list_, note_, gauge_, readout_, strings_, status_})
        rows_->addWidget(w);

    // Escape closes the panel wherever the focus is in the window, while the panel shows. With the
    // MIDI-learn banner also showing, the key is shared and each press closes one of the two.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
    connect(escape, &QShortcut::activatedAmbiguously, this, [this] { close(); });

    fade_ = new QVariantAnimation(this);
    fade_->setDuration(150);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    // The current opacity is kept in a member, so a fade that is turned round midway can start
    // from where the last one had got to.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
            effect->setOpacity(opacity_);
    });
    // The effect is dropped once a fade ends, so the panel is drawn directly again. The hide must
    // call QWidget's version: the override here would see a visible widget with no fade running
    // and start another fade-out.
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        setGraphicsEffect(nullptr);
        if (opacity_ <= 0.0) QWidget::setVisible(false);
    });

    const TunerModel& t = model.tuner;
    // Note, octave, cents and the presence of a pitch are separate fields, yet each leads to the
    // same full refresh, which reads them all again.
    auto reading = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refreshReading(); }));
    };
    reading(t.hasPitch);
    reading(t.note);
    reading(t.octave);
    reading(t.cents);
    subscriptions_.push_back(model.tunerSettings.subscribe([this] { settingsChanged(); }));
    subscriptions_.push_back(editing_.subscribe([this] { refreshRows(); }));
    subscriptions_.push_back(browsing_.subscribe([this] { refreshRows(); }));
    // Both run once here so the rows, the panel's place and the shadow are set before the first
    // showing.
    refreshReading();
    refreshRows();
}

TunerOverlay::~TunerOverlay() = default;

QRect TunerOverlay::panelRect() const {
    return panel_->geometry();
}

// One colour is worked out from the reading and handed to the note, gauge, readout and strings, so
// they agree on how close the pitch is.
QColor TunerOverlay::readingColor() const {
    return closenessColor(closeness(model_.tuner.hasPitch(), model_.tuner.cents()));
}

// Showing and hiding are turned into fades. A hide leaves the widget visible until the fade ends,
// so isHidden() alone does not tell whether the panel is on its way out; `fadingOut` covers that
// gap.
void TunerOverlay::setVisible(bool visible) {
    const bool canFade = parentWidget() && parentWidget()->isVisible();
    // The end value doubles as the direction of the fade: 0 means leaving, 1 means coming in.
    const bool fadingOut =
        fade_->state() == QAbstractAnimation::Running && fade_->endValue().toDouble() <= 0.0;
    if (visible) {
        // True for a hidden panel and for one still fading out, so a show in the middle of a
        // fade-out turns it round.
        const bool appearing = isHidden() || fadingOut;
        if (isHidden()) {
            // Every showing starts with the reading, not the list or the editor.
            editing_ = false;
            browsing_ = false;
            // Reset only when really hidden. A panel caught fading out at 0.4 keeps that value and
            // fades from 0.4 to 1 without a jump.
            opacity_ = 0.0;
        }
        // Also when already shown: a parent that shows its children calls this.
        QWidget::setVisible(true);
        // Already shown or fading in: going on would take the focus again and restart the fade.
        if (!appearing) return;
        raise();
        if (canFade) {
            setFocus(Qt::OtherFocusReason);
            // An effect left from an interrupted fade is reused.
            if (!graphicsEffect()) setGraphicsEffect(new QGraphicsOpacityEffect(this));
            // Stopped before the new limits are set, so the running fade does not move towards
            // them halfway. Stopping midway does not emit finished, so the handler that hides the
            // widget stays out of it.
            fade_->stop();
            fade_->setStartValue(opacity_);
            fade_->setEndValue(1.0);
            fade_->start();
        } else {
            // With no visible parent there is nothing to fade over, so the panel counts as fully
            // opaque at once.
            opacity_ = 1.0;
        }
        return;
    }
    // A second hide lets the running fade finish; restarting it would stretch it.
    if (fadingOut) return;
    fade_->stop();
    // Hidden outright also when not yet shown, so it stays hidden when the window first shows.
    if (!canFade || isHidden()) {
        setGraphicsEffect(nullptr);
        opacity_ = 0.0;
        QWidget::setVisible(false);
        return;
    }
    if (!graphicsEffect()) setGraphicsEffect(new QGraphicsOpacityEffect(this));
    // Starts from the current opacity, so hiding during a fade-in goes back down from there. The
    // finished handler does the actual hiding.
    fade_->setStartValue(opacity_);
    fade_->setEndValue(0.0);
    fade_->start();
}

// Nothing is hidden here: only the model's flag is cleared, so the flag stays the one source for
// whether the panel shows.
void TunerOverlay::close() {
    model_.showTuner = false;
}

void TunerOverlay::refreshReading() {
    const TunerModel& t = model_.tuner;
    const QColor color = readingColor();
    const bool heard = t.hasPitch();
    note_->setNote(heard ? t.note() : TunerModel::kNoNote,
                   heard ? std::optional<int>(t.octave()) : std::nullopt, color);
    // Without a pitch the gauge gets 0 and inactive, which puts its hidden needle back in the
    // centre. The next reading, say 12 cents, then glides out from 0 and not from the last note.
    gauge_->setReading(heard ? t.cents() : 0.0f, heard, color);
    readout_->setColor(color);
    strings_->setColor(color);
}

void TunerOverlay::settingsChanged() {
    const TunerSettings& s = model_.tunerSettings();
    // String positions belong to one instrument's tuning, so the editor does not stay open across
    // a change of instrument.
    if (s.instrument != instrument_) {
        instrument_ = s.instrument;
        editing_ = false;
    }
    // A tuning without notes hides the string row and with it the pencil that ends editing, so
    // editing is ended here.
    if (s.tuning().notes.empty()) editing_ = false;
    refreshRows();
}

// The tuning list and the reading take turns in the same panel. The status row is left out because
// EarStatus shows and hides itself.
void TunerOverlay::refreshRows() {
    const bool browsing = browsing_();
    list_->setVisible(browsing);
    note_->setVisible(!browsing);
    gauge_->setVisible(!browsing);
    readout_->setVisible(!browsing);
    strings_->setVisible(!browsing && !model_.tunerSettings().tuning().notes.empty());
    placePanel();
}

void TunerOverlay::placePanel() {
    // Wrapped labels make the height depend on the width, so the layout is asked for its height at
    // the fixed panel width when it can tell.
    const int h = rows_->hasHeightForWidth() ? rows_->totalHeightForWidth(kPanelWidth)
                                             : rows_->totalSizeHint().height();
    // Centred in the overlay: at 1000 by 800 with a height of 500, the panel sits at (240, 150).
    const QRect r((width() - kPanelWidth) / 2, (height() - h) / 2, kPanelWidth, h);
    // The shadow depends on the size alone, so a move reuses the image. The comparison must come
    // before setGeometry, after which the sizes would be equal.
    if (r.size() != panel_->size() || shadow_.isNull()) shadow_ = panelShadow(r.size());
    // An unchanged place is left alone, so layout requests that alter nothing cause no repaint.
    // When it does change, the overlay must repaint, because it draws the panel's face and shadow
    // itself.
    if (r != panel_->geometry()) {
        panel_->setGeometry(r);
        update();
    }
}

bool TunerOverlay::eventFilter(QObject* watched, QEvent* event) {
    // A row that shows, hides or grows changes the panel's height; the panel stays centred.
    if (watched == panel_ && event->type() == QEvent::LayoutRequest) placePanel();
    return QWidget::eventFilter(watched, event);
}

void TunerOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePanel();
}

void TunerOverlay::keyPressEvent(QKeyEvent* event) {
    // Only Escape without modifiers closes. Other keys go to QWidget, which ignores them so they
    // can pass on to the parent.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing takes a press and a release that are both on the backdrop. The event is accepted either
// way, so clicks do not reach the window behind.
void TunerOverlay::mousePressEvent(QMouseEvent* event) {
    // Clicks inside the panel stay there; only the backdrop closes.
    pressedBackdrop_ =
        event->button() == Qt::LeftButton && !panelRect().contains(event->position().toPoint());
    event->accept();
}

void TunerOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is cleared on each release, so it cannot carry over to a later click. A drag from
    // inside the panel to the backdrop does not close, since its press left the flag false.
    const bool backdrop = std::exchange(pressedBackdrop_, false);
    event->accept();
    if (backdrop && event->button() == Qt::LeftButton && !panelRect().contains(event->position().toPoint()))
        close();
}

void TunerOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.55f));

    const QRectF panel(panelRect());
    if (!shadow_.isNull()) {
        // The half-size image is stretched over the panel and its pad, then moved down by 12. A
        // panel at (240, 150) sized 520 by 500 gets its shadow at (180, 102), sized 640 by 620.
        const QRectF spread =
            panel.adjusted(-kShadowPad, -kShadowPad, kShadowPad, kShadowPad).translated(0, kShadowDrop);
        p.save();
        // The image is drawn at about twice its size; without smoothing its pixels would show as
        // steps.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(spread, shadow_);
        p.restore();
    }
    QPainterPath shape;
    shape.addRoundedRect(panel, kCorner, kCorner);
    p.fillPath(shape, Theme::panel());
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
    p.setBrush(Qt::NoBrush);
    // A line one wide is centred on its path, so the path is moved in by half a pixel to keep the
    // line inside the panel and crisp. The corner radius shrinks by the same half.
    p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), kCorner - 0.5, kCorner - 0.5);
}

} // namespace fv
