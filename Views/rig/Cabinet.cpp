/*
 * Draws the speaker cabinet's card and keeps its controls in step with the model. Clicks write to
 * the model, and subscriptions bring the change back as a repaint, a new nameplate or a rebuild,
 * so a change made elsewhere shows in the same way. The grille, its switch and its nameplate are
 * made once; the model menu and the extras row are thrown away and made anew when the extras or
 * the use of an impulse response change. The constructor has to set up the column, the grille and
 * the effect before the first rebuild and refresh, which use them.
 */
#include "rig/Cabinet.h"

#include "core/AppModel.h"
#include "kit/ChoiceMenu.h"
#include "kit/FocusRing.h"
#include "kit/Icons.h"
#include "kit/Knob.h"
#include "kit/LED.h"
#include "kit/ScreenPoint.h"
#include "kit/Theme.h"
#include "rig/OffLook.h"
#include "rig/RigLayout.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace fv {

namespace {

// Painting, size hints and the lamp's position share these numbers, so a change here moves them
// together. In the switch the word starts 8 + 7 + 5 = 20 from the left edge.
constexpr double kLED = 7, kSwitchGap = 5, kSwitchPadX = 8, kSwitchPadY = 4;
constexpr int kIRButtonWidth = 62;
constexpr double kIRCircle = 34;

QColor rgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QFont heavy(double size, double spacing = 0) {
    QFont f = Theme::font(size, Theme::kHeavy);
    if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// Half the shorter side as radius makes half-circle ends: a box of 60 by 20 gets a radius of 10.
QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) / 2.0;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A name from a file as a menu entry: an ampersand is shown, not taken as a shortcut mark.
QString menuText(const QString& name) {
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The caller passes `userIR` instead of having it read here, so `Cabinet::nameplate` can ask for
// the words of either state, whichever one is in use.
NameplateInput nameplateInput(const AppModel& model, bool userIR) {
    return {userIR, model.param(VN_PARAM_CAB_MODEL).value(), model.irName(), model.irError(), model.irPath()};
}

// The nameplate on the grille: one line, shortened in the middle when too long.
class CabNameplate final : public QWidget {
public:
    CabNameplate(AppModel& model, QColor tint, QWidget* parent)
        : QWidget(parent), model_(model), tint_(tint) {
        // Maximum makes the size hint the upper limit: the plate hugs a short name and may be
        // squeezed below a long one, which painting then shortens.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        auto again = [this] { refresh(); };
        watches_.push_back(model.irName.subscribe(again));
        watches_.push_back(model.irError.subscribe(again));
        watches_.push_back(model.irPath.subscribe(again));
        watches_.push_back(model.param(VN_PARAM_CAB_MODEL).value.subscribe(again));
        refresh();
    }

    // The 20 and 6 are the paddings of 10 and 3 on both sides that painting takes off again.
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return {int(std::ceil(fm.horizontalAdvance(plate_.text) + 20)), int(std::ceil(fm.height() + 6))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF box = QRectF(rect());
        p.fillPath(capsule(box), rgb(0, 0, 0, 0.6));
        p.setFont(font());
        p.setPen(plate_.warning ? Theme::warn() : Theme::withOpacity(tint_, 0.85));
        const QRectF text = box.adjusted(10, 3, -10, -3);
        p.drawText(text, Qt::AlignCenter,
                   QFontMetricsF(font()).elidedText(plate_.text, Qt::ElideMiddle, text.width()));
    }

private:
    // The new words and font come first because `sizeHint` measures both; `updateGeometry` then
    // has the layout ask again, and `update` repaints even when the size stays the same.
    void refresh() {
        plate_ = nameplate(nameplateInput(model_, model_.usesUserIR()));
        setFont(heavy(11, plate_.showsModel ? 2 : 0.5));
        setToolTip(plate_.tooltip);
        updateGeometry();
        update();
    }

    AppModel& model_;
    QColor tint_;
    Nameplate plate_;
    std::vector<Subscription> watches_;
};

// The grille block: the cloth in a rounded frame, the switch at the top right and the nameplate below.
class GrilleBlock final : public QWidget {
public:
    explicit GrilleBlock(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath frame;
        frame.addRoundedRect(box, 8, 8);
        // The clip keeps the cloth inside the rounded corners. It is dropped again before the
        // outline, whose outer half lies beyond that path and would be cut off.
        p.save();
        p.setClipPath(frame);
        GrilleCloth::paint(p, QRectF(rect()));
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(rgb(0, 0, 0, 0.6), 2));
        p.drawPath(frame);
    }
};

} // namespace

// ---- Grille cloth ----

void GrilleCloth::paint(QPainter& p, const QRectF& frame) {
    // Nothing here clips: the threads run past both sides of the frame, so a caller that needs a
    // clean edge sets a clip first, as `GrilleBlock` does.
    const double w = frame.width(), h = frame.height();
    p.save();
    p.translate(frame.topLeft());
    p.fillRect(QRectF(0, 0, w, h), rgb(0.16, 0.13, 0.10));
    QPainterPath rising, falling;
    // Each thread climbs one unit to the right per unit of height, so the first starts `h` left of
    // the frame. With a height of 74 it runs from (-74, 74) to (0, 0), which covers the top left
    // corner.
    for (double x = -h; x < w; x += 5) {
        rising.moveTo(x, h);
        rising.lineTo(x + h, 0);
    }
    for (double x = 0; x < w + h; x += 5) {
        falling.moveTo(x, h);
        falling.lineTo(x - h, 0);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rgb(0.52, 0.45, 0.33, 0.55), 1.2));
    p.drawPath(rising);
    p.setPen(QPen(rgb(0, 0, 0, 0.35), 1));
    p.drawPath(falling);
    p.restore();
}

// ---- Switch ----

CabinetSwitch::CabinetSwitch(AppModel& model, QWidget* parent) : QAbstractButton(parent), model_(model) {
    light_ = new LED(false, Theme::ok(), kLED, this);
    setFocusPolicy(Qt::TabFocus);
    trackKeyboardFocus();
    setCursor(Qt::PointingHandCursor);
    // The click only writes to the model. The lamp and the word change when the watch below
    // reports the new value.
    connect(this, &QAbstractButton::clicked, this,
            [this] { model_.set(VN_PARAM_CAB_ON, isOn() ? 0.0f : 1.0f); });
    auto words = [this] {
        light_->setOn(isOn());
        setText(isOn() ? QCoreApplication::translate("Cabinet", "CAB ON")
                       : QCoreApplication::translate("Cabinet", "CAB OFF"));
        updateGeometry();
        update();
    };
    watch_ = model.param(VN_PARAM_CAB_ON).value.subscribe(words);
    words();
}

// The `fv::` is needed: inside the class the plain name finds this member, which takes no
// argument.
bool CabinetSwitch::isOn() const {
    return fv::isOn(model_.param(VN_PARAM_CAB_ON).value());
}

void CabinetSwitch::resizeEvent(QResizeEvent*) {
    // The lamp sits in the left padding; its glow margin may reach over the capsule's edge.
    light_->move(int(std::lround(kSwitchPadX - LED::kGlowMargin)), (height() - light_->height()) / 2);
}

QSize CabinetSwitch::sizeHint() const {
    // Room for the wider of the two words, so the switch keeps its width when it is turned over: 2
    // * 8 + 7 + 5 = 28 plus the words.
    const QFontMetricsF fm(heavy(11));
    const double words = std::max(fm.horizontalAdvance(QCoreApplication::translate("Cabinet", "CAB ON")),
                                  fm.horizontalAdvance(QCoreApplication::translate("Cabinet", "CAB OFF")));
    return {int(std::ceil(2 * kSwitchPadX + kLED + kSwitchGap + words)),
            int(std::ceil(2 * kSwitchPadY + std::max(kLED, fm.height())))};
}

void CabinetSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect());
    p.fillPath(capsule(box), rgb(0, 0, 0, 0.55));
    p.setFont(heavy(11));
    p.setPen(Theme::grey(1, 0.8));
    p.drawText(box.adjusted(kSwitchPadX + kLED + kSwitchGap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               text());
    if (hasKeyboardFocus(this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.8), 1.5));
        p.drawPath(capsule(box.adjusted(0.75, 0.75, -0.75, -0.75)));
    }
}

// ---- Impulse-response menu ----

IRMenuButton::IRMenuButton(AppModel& model, QColor tint, QWidget* parent)
    : QAbstractButton(parent), model_(model), tint_(tint) {
    setText(QCoreApplication::translate("Cabinet", "Load IR"));
    setToolTip(QCoreApplication::translate(
        "Cabinet", "Load a cabinet impulse response: a WAV or AIFF file, or one from an installed pack"));
    setFocusPolicy(Qt::TabFocus);
    trackKeyboardFocus();
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The cabinet outlives this button, which a load replaces, so the open menu belongs to it.
        QWidget* owner = parentWidget() ? parentWidget() : this;
        // The menu is made at each click, so its packs and its check mark are those of this
        // moment. `popup` returns while it is still open, and closing it deletes it.
        QMenu* menu = buildMenu(owner);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(screenPoint(this, QPoint(0, height())));
    });
}

// Turns the entries of `irMenu` into actions in the order given. The actions hold the model's
// address and nothing of this button, so the model must outlive the menu.
QMenu* IRMenuButton::buildMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    AppModel* model = &model_;
    for (const IREntry& entry : irMenu(model_.packs(), model_.irPath())) {
        switch (entry.kind) {
        case IREntry::Kind::chooseFile:
            QObject::connect(menu->addAction(QCoreApplication::translate("Cabinet", "Choose a File…")),
                             &QAction::triggered, menu, [model] { model->chooseIR(); });
            break;
        case IREntry::Kind::section:
            menu->addSection(menuText(entry.text));
            break;
        case IREntry::Kind::ir: {
            QAction* action = menu->addAction(menuText(entry.text));
            action->setCheckable(true);
            action->setChecked(entry.checked);
            // The action keeps its own copy of the path, since it runs after the loop has let go
            // of the entry.
            const QString path = entry.path;
            QObject::connect(action, &QAction::triggered, menu, [model, path] { model->loadIR(path, true); });
            break;
        }
        case IREntry::Kind::divider:
            menu->addSeparator();
            break;
        case IREntry::Kind::installPack:
            QObject::connect(menu->addAction(QCoreApplication::translate("Cabinet", "Install an IR Pack…")),
                             &QAction::triggered, menu, [model] { model->choosePack(); });
            break;
        }
    }
    return menu;
}

QSize IRMenuButton::sizeHint() const {
    const QFontMetricsF fm(Theme::font(11, QFont::DemiBold));
    return {kIRButtonWidth, int(std::ceil(kIRCircle + 4 + fm.height()))};
}

void IRMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF circle((width() - kIRCircle) / 2, 0, kIRCircle, kIRCircle);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::grey(1, isDown() ? 0.16 : 0.08));
    p.drawEllipse(circle);
    Icons::paint(p, QStringLiteral("waveform.badge.plus"),
                 QRectF(circle.center() - QPointF(8, 8), QSizeF(16, 16)), tint_);
    if (hasKeyboardFocus(this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.8), 1.5));
        p.drawEllipse(circle.adjusted(-1, -1, 1, 1));
    }
    p.setFont(Theme::font(11, QFont::DemiBold));
    p.setPen(Theme::secondary());
    p.drawText(QRectF(0, kIRCircle + 4, width(), height() - kIRCircle - 4), Qt::AlignHCenter | Qt::AlignTop,
               text());
}

// ---- The card ----

Cabinet::Cabinet(AppModel& model, QColor tint, QWidget* parent)
    : QWidget(parent), model_(model), tint_(tint) {
    setFixedSize(kWidth, kHeight);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(8);

    grille_ = new GrilleBlock(this);
    auto* overlay = new QVBoxLayout(grille_);
    overlay->setContentsMargins(8, 8, 8, 8);
    overlay->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(new CabinetSwitch(model, grille_));
    overlay->addLayout(top);
    overlay->addStretch(1);
    overlay->addWidget(new CabNameplate(model, tint, grille_), 0, Qt::AlignHCenter);

    // `rebuild` counts on this order: spacer at 0, grille at 1, spacer last. The stretches start
    // at 0 and are set there.
    column_->addStretch(0);
    column_->addWidget(grille_);
    column_->addStretch(0);

    look_ = new OffLookEffect(this);
    setGraphicsEffect(look_);
    watches_.push_back(model.param(VN_PARAM_CAB_ON).value.subscribe([this] { refresh(); }));
    watches_.push_back(model.param(VN_PARAM_CAB_MODEL).value.subscribe([this] { rebuild(); }));
    watches_.push_back(model.advanced.subscribe([this] { rebuild(); }));
    rebuild();
    refresh();
}

bool Cabinet::isOn() const {
    return fv::isOn(model_.param(VN_PARAM_CAB_ON).value());
}

bool Cabinet::extras() const {
    return cabExtras(model_.advanced(), model_.usesUserIR());
}

QString Cabinet::nameplate(bool userIR) const {
    return fv::nameplate(nameplateInput(model_, userIR)).text;
}

void Cabinet::refresh() {
    look_->setLook(isOn() ? Look{} : Look::cabinetOff());
}

void Cabinet::rebuild() {
    const bool extra = extras();
    const bool userIR = model_.usesUserIR();
    // Bit 0 stands for the extras, bit 1 for the user's impulse response: both give 3, extras
    // alone 1, neither 0. The first call always builds, since `built_` starts at -1. Without the
    // early return, each change of cabinet model would replace the very menu it was chosen from.
    const int state = (extra ? 1 : 0) | (userIR ? 2 : 0);
    if (state == built_) return;
    built_ = state;

    // What a click inside them may still be using goes later, on the event loop.
    for (QWidget* old : {static_cast<QWidget*>(modelMenu_), static_cast<QWidget*>(extrasRow_)}) {
        if (!old) continue;
        column_->removeWidget(old);
        // Hidden now, as it stays alive until the event loop deletes it and would otherwise be
        // drawn beside its successor.
        old->hide();
        old->deleteLater();
    }
    // These are plain pointers to children of the old row, which die with it, so they are cleared
    // at once. `modelMenu_` and `extrasRow_` are QPointers and turn null by themselves.
    irMenu_ = nullptr;
    extraKnobs_.clear();

    // Layout: top spacer, grille, [menu, extras row], bottom spacer. Without extras the grille takes
    // every point left; with them it is 74 points high and the rest is shared above and below.
    ChoiceMenu::Style menuStyle{tint_, 11};
    modelMenu_ = new ChoiceMenu(bindParam(model_, VN_PARAM_CAB_MODEL), Choices::cabModels(),
                                cabMenuOrder(extra), menuStyle, this);
    // The old widgets are out of the column, so index 2 is just before the bottom spacer.
    column_->insertWidget(2, modelMenu_);
    if (extra) {
        extrasRow_ = new QWidget(this);
        auto* row = new QHBoxLayout(extrasRow_);
        row->setContentsMargins(0, 0, 0, 0);
        // A little air, so the three labels never run into each other.
        row->setSpacing(6);
        row->addStretch(1);
        Knob::Style knob;
        knob.size = 34;
        knob.tint = tint_;
        knob.labelColor = Theme::secondary();
        knob.labelSize = 11;
        if (userIR) {
            irMenu_ = new IRMenuButton(model_, tint_, extrasRow_);
            row->addWidget(irMenu_, 0, Qt::AlignTop);
        } else {
            Knob::Style mic = knob;
            mic.label = QCoreApplication::translate("Cabinet", "Mic Pos");
            extraKnobs_.push_back(new Knob(bindParam(model_, VN_PARAM_CAB_MIC), mic, extrasRow_));
            row->addWidget(extraKnobs_.back(), 0, Qt::AlignTop);
        }
        for (vn_param_id id : {VN_PARAM_CAB_LOWCUT, VN_PARAM_CAB_HIGHCUT}) {
            extraKnobs_.push_back(new Knob(bindParam(model_, id), knob, extrasRow_));
            row->addWidget(extraKnobs_.back(), 0, Qt::AlignTop);
        }
        row->addStretch(1);
        column_->insertWidget(3, extrasRow_);
        grille_->setFixedHeight(kGrilleWithExtras);
    } else {
        // `setFixedHeight` set both limits, so both have to be lifted before the grille can grow
        // again.
        grille_->setMinimumHeight(0);
        grille_->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // The bottom spacer is last: index 4 with the extras row, 3 without. The stretches are set in
    // both cases because the spacers and the grille survive a rebuild and keep their old values.
    const int spacers = column_->count() - 1;
    column_->setStretch(0, extra ? 1 : 0);
    column_->setStretch(1, extra ? 0 : 1);
    column_->setStretch(spacers, extra ? 1 : 0);
    column_->invalidate();
}

void Cabinet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(outer, 14, 14);
    QLinearGradient fill(outer.topLeft(), outer.bottomLeft());
    fill.setColorAt(0, Theme::grey(1, 0.14));
    fill.setColorAt(1, Theme::grey(1, 0.06));
    p.fillPath(card, fill);
    p.setPen(QPen(Theme::grey(1, 0.12), 1));
    // The brush is still the painter's default, none, so this draws the outline without covering
    // the gradient.
    p.drawPath(card);
}

} // namespace fv
