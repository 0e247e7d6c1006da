// The rig screen on the real model: which pedals stand in each row and where, the Add Pedal menu, the
// hints and grips of advanced mode, dragging a pedal onto another, the strips, and the snapshot flags
// that set the rig up.
//
// The offscreen platform has no drag session: QDrag::exec returns at once. Where a drag must pass over
// a pedal, the test plays the platform's part while the drag is live (from the row's dragStarted): it
// delivers the enter, move and drop events, carrying the drag's own mime data, to the pedal under the
// pointer.
#include "rig/RigView.h"
#include "KitFixture.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/Knob.h"
#include "kit/LED.h"
#include "kit/LevelMeter.h"
#include "rig/InputOutputStrips.h"
#include "rig/PedalRow.h"
#include "rig/PedalView.h"
#include "window/ContentView.h"
#include "window/Snapshot.h"

#include <QAbstractButton>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace fv;

namespace {

using SK = StompKind;
using EK = EffectKind;

// Compressor, Octave, Wah, Overdrive, Distortion, Fuzz, Boost.
const std::vector<SK> kBoard{SK::comp,       SK::octave, SK::wah,  SK::overdrive,
                             SK::distortion, SK::fuzz,   SK::boost};

// The pedal faces among a widget's descendants (PedalView has no meta-object of its own to find it by).
std::vector<PedalView*> pedalsIn(const QWidget& parent) {
    std::vector<PedalView*> out;
    for (QWidget* w : parent.findChildren<QWidget*>())
        if (auto* p = dynamic_cast<PedalView*>(w)) out.push_back(p);
    return out;
}

std::vector<int32_t> digits(float code, int count) {
    std::vector<int32_t> out(static_cast<size_t>(count));
    EXPECT_TRUE(vn_order_decode(count, out.data(), code));
    return out;
}

class RigViewTest : public ::testing::Test {
protected:
    RigViewTest() {
        AppServices s;
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        // The model does not own its engine: every test shares the one simulated engine.
        s.createEngine = [] { return fv::test::sharedEngine(); };
        model = std::make_unique<AppModel>(false, s);
        model->set(VN_PARAM_ORDER_STOMPS, orderCode(kBoard));
        model->set(VN_PARAM_ORDER_FX,
                   orderCode(std::vector<EK>{EK::eq, EK::modulation, EK::delay, EK::reverb}));
        for (const PedalFace* f : allFaces())
            model->set(f->toggle, 0);
    }

    static std::vector<const PedalFace*> allFaces() {
        std::vector<const PedalFace*> faces{&gateFace()};
        for (SK k : kAllStompKinds)
            faces.push_back(&face(k));
        for (EK k : kAllEffectKinds)
            faces.push_back(&face(k));
        return faces;
    }

    // A rig on screen (off screen), as wide as the window's page.
    std::unique_ptr<RigView> showRig() {
        auto rig = std::make_unique<RigView>(*model);
        rig->setAttribute(Qt::WA_DontShowOnScreen);
        rig->resize(1072, rig->sizeHint().height());
        rig->show();
        rig->finishAnimations();
        return rig;
    }

    // The faces standing in the row, left to right, by their ids.
    static QStringList standing(const PedalRow& row) {
        std::vector<PedalView*> shown;
        for (PedalView* p : pedalsIn(row))
            if (p->isVisibleTo(&row)) shown.push_back(p);
        std::sort(shown.begin(), shown.end(), [](PedalView* a, PedalView* b) { return a->x() < b->x(); });
        QStringList ids;
        for (PedalView* p : shown)
            ids << p->face().id;
        return ids;
    }

    static QStringList menuTitles(const PedalRow& row) {
        QStringList titles;
        for (QAction* a : row.addTile()->menu()->actions())
            titles << a->text();
        return titles;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
};

TEST_F(RigViewTest, RowsShowTheSwitchedOnPedalsInTheirStoredOrder) {
    struct Case {
        const char* name;
        std::vector<vn_param_id> on;
        bool all;
        QStringList stomps, effects;
        bool stompTile, effectTile;
        QStringList stompMenu;
    };
    const QStringList everyStomp = {"Noise Gate", "Compressor", "Octave", "Wah",
                                    "Overdrive",  "Distortion", "Fuzz",   "Boost"};
    const std::vector<Case> cases = {
        {"all off: the tiles alone", {}, false, {}, {}, true, true, everyStomp},
        {"compressor and boost",
         {10, 70},
         false,
         {"comp", "boost"},
         {},
         true,
         true,
         {"Noise Gate", "Octave", "Wah", "Overdrive", "Distortion", "Fuzz"}},
        {"gate, reverb and delay",
         {2, 59, 53},
         false,
         {"gate"},
         {"delay", "reverb"},
         true,
         true,
         {"Compressor", "Octave", "Wah", "Overdrive", "Distortion", "Fuzz", "Boost"}},
        // The widest the row gets, four points more than the page: the gap before the tile gives way.
        {"the gate and every stomp but the boost",
         {2, 5, 10, 15, 19, 23, 73},
         false,
         {"gate", "comp", "octave", "wah", "overdrive", "distortion", "fuzz"},
         {},
         true,
         true,
         {"Boost"}},
        {"every pedal shown, none on",
         {},
         true,
         {"gate", "comp", "octave", "wah", "overdrive", "distortion", "fuzz", "boost"},
         {"eq", "modulation", "delay", "reverb"},
         false,
         false,
         {}},
    };
    auto rig = showRig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PedalFace* f : allFaces())
            model->set(f->toggle, 0);
        for (vn_param_id id : c.on)
            model->set(id, 1);
        model->showsAllPedals = c.all;
        rig->finishAnimations();
        EXPECT_EQ(standing(rig->stompRow()), c.stomps);
        EXPECT_EQ(standing(rig->effectRow()), c.effects);
        EXPECT_EQ(rig->stompRow().addTile()->isVisibleTo(rig.get()), c.stompTile);
        EXPECT_EQ(rig->effectRow().addTile()->isVisibleTo(rig.get()), c.effectTile);
        if (c.stompTile) {
            EXPECT_EQ(menuTitles(rig->stompRow()), c.stompMenu);
        }
        // Nothing stands outside the row, and nothing overlaps.
        const PedalRow& row = rig->stompRow();
        int right = -1;
        for (const RowItem& item : row.items()) {
            QWidget* w = item.kind == RowItem::Kind::addPedal ? static_cast<QWidget*>(row.addTile())
                         : item.kind == RowItem::Kind::pedal  ? row.pedal(item.pedal)
                         : item.kind == RowItem::Kind::gate   ? row.pedal(-1)
                                                              : nullptr;
            if (!w) continue;
            EXPECT_GT(w->x(), right);
            EXPECT_GE(w->x(), 0);
            EXPECT_LE(w->geometry().right(), row.width());
            right = w->geometry().right();
        }
    }
}

TEST_F(RigViewTest, AddPedalSwitchesThePedalOnAtItsStoredPlace) {
    model->set(10, 1); // compressor
    model->set(70, 1); // boost
    auto rig = showRig();
    QList<QAction*> items = rig->stompRow().addTile()->menu()->actions();
    const auto wah = std::find_if(items.begin(), items.end(), [](QAction* a) { return a->text() == "Wah"; });
    ASSERT_NE(wah, items.end());
    (*wah)->trigger();
    rig->finishAnimations();
    EXPECT_GT(model->param(5).value(), 0.5f);
    EXPECT_EQ(standing(rig->stompRow()), (QStringList{"comp", "wah", "boost"}));
    EXPECT_FALSE(menuTitles(rig->stompRow()).contains("Wah"));
    // The effect row's menu switches effects on the same way.
    rig->effectRow().addTile()->menu()->actions().at(2)->trigger(); // delay
    rig->finishAnimations();
    EXPECT_EQ(standing(rig->effectRow()), (QStringList{"delay"}));
}

TEST_F(RigViewTest, AdvancedModeShowsHintsAndLetsPedalsBePickedUp) {
    auto rig = showRig();
    for (bool advanced : {false, true, false}) {
        SCOPED_TRACE(advanced);
        model->advanced = advanced;
        const QString hint = advanced ? QStringLiteral("drag a pedal to reorder") : QString();
        EXPECT_EQ(rig->row(0)->hint(), hint);
        EXPECT_EQ(rig->row(1)->hint(), QString());
        EXPECT_EQ(rig->row(2)->hint(), hint);
        EXPECT_EQ(rig->stompRow().pedal(rawValue(SK::overdrive))->dragPayload(),
                  advanced ? std::optional<QString>("stomp:2") : std::nullopt);
        EXPECT_EQ(rig->effectRow().pedal(rawValue(EK::reverb))->dragPayload(),
                  advanced ? std::optional<QString>("effect:3") : std::nullopt);
        // The gate never moves.
        EXPECT_EQ(rig->stompRow().pedal(-1)->dragPayload(), std::nullopt);
    }
    EXPECT_EQ(rig->row(0)->title(), "STOMPS");
    EXPECT_EQ(rig->row(1)->title(), "AMP & CAB");
    EXPECT_EQ(rig->row(2)->title(), "EFFECTS");
}

// A press on a free spot of the face and a move past the drag distance start the drag.
void pickUp(PedalView* pedal) {
    const QPointF spot(4, 120);
    test::mouse(pedal, QEvent::MouseButtonPress, spot);
    test::mouse(pedal, QEvent::MouseMove, spot + QPointF(30, 0));
    test::mouse(pedal, QEvent::MouseButtonRelease, spot + QPointF(30, 0), Qt::NoButton);
}

// What the platform delivers to `target` while a drag passes over it and drops there: whether the
// target took the enter, and whether it took the drop.
struct Delivery {
    bool entered = false, dropped = false;
};
Delivery passOver(QWidget* target, const QMimeData* data, bool drop) {
    Delivery d;
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    d.entered = enter.isAccepted();
    if (!d.entered) return d;
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    EXPECT_EQ(move.dropAction(), Qt::MoveAction);
    if (!drop) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return d;
    }
    QDropEvent dropEvent(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
    d.dropped = dropEvent.isAccepted();
    return d;
}

TEST_F(RigViewTest, DraggingTheBoostOverTheWahMovesItThereAtOnce) {
    model->showsAllPedals = true;
    model->advanced = true;
    auto rig = showRig();
    PedalRow& row = rig->stompRow();
    PedalView* boost = row.pedal(rawValue(SK::boost));
    PedalView* wah = row.pedal(rawValue(SK::wah));

    int started = 0;
    QString payload;
    std::vector<int32_t> whileHovering;
    Delivery delivery;
    QObject::connect(&row, &PedalRow::dragStarted, [&](int32_t raw) {
        ++started;
        EXPECT_EQ(raw, rawValue(SK::boost));
        EXPECT_EQ(row.dragging(), raw);
        QDrag* drag = boost->findChild<QDrag*>();
        ASSERT_NE(drag, nullptr);
        payload = drag->mimeData()->text();
        // Hovering over the Wah already rewrites the order, before any drop.
        QDragEnterEvent enter(wah->rect().center(), Qt::MoveAction, drag->mimeData(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(wah, &enter);
        EXPECT_TRUE(enter.isAccepted());
        whileHovering = digits(model->param(VN_PARAM_ORDER_STOMPS).value(), 7);
        // The Boost now stands where the Wah stood; the rest of the way the drag is over itself.
        delivery = passOver(boost, drag->mimeData(), true);
    });
    pickUp(boost);

    EXPECT_EQ(started, 1);
    EXPECT_EQ(payload, "stomp:5");
    EXPECT_EQ(whileHovering, (std::vector<int32_t>{1, 6, 5, 0, 2, 3, 4}));
    EXPECT_TRUE(delivery.entered);
    EXPECT_TRUE(delivery.dropped);
    EXPECT_EQ(digits(model->param(VN_PARAM_ORDER_STOMPS).value(), 7),
              (std::vector<int32_t>{1, 6, 5, 0, 2, 3, 4}));
    EXPECT_EQ(row.dragging(), std::nullopt);
    rig->finishAnimations();
    EXPECT_EQ(standing(row),
              (QStringList{"gate", "comp", "octave", "boost", "wah", "overdrive", "distortion", "fuzz"}));
    EXPECT_LT(boost->x(), wah->x());
}

TEST_F(RigViewTest, DragsEndCleanAndStrangersAreRefused) {
    model->showsAllPedals = true;
    auto rig = showRig();
    PedalRow& stomps = rig->stompRow();
    PedalRow& effects = rig->effectRow();
    PedalView* wah = stomps.pedal(rawValue(SK::wah));
    const float order = model->param(VN_PARAM_ORDER_STOMPS).value();

    // Outside advanced mode nothing can be picked up.
    int started = 0;
    QObject::connect(&stomps, &PedalRow::dragStarted, [&] { ++started; });
    pickUp(stomps.pedal(rawValue(SK::boost)));
    EXPECT_EQ(started, 0);

    // Text dragged in from elsewhere, while no pedal is being dragged.
    QMimeData text;
    text.setText(QStringLiteral("stomp:5"));
    EXPECT_FALSE(passOver(wah, &text, true).entered);

    // An effect dragged over the stomp row.
    model->advanced = true;
    Delivery overStomp, overEffect;
    QObject::connect(&effects, &PedalRow::dragStarted, [&] {
        QDrag* drag = effects.pedal(rawValue(EK::delay))->findChild<QDrag*>();
        ASSERT_NE(drag, nullptr);
        overStomp = passOver(wah, drag->mimeData(), true);
        // Over another effect it is taken, moved there, and the drag ends there.
        overEffect = passOver(effects.pedal(rawValue(EK::eq)), drag->mimeData(), true);
    });
    pickUp(effects.pedal(rawValue(EK::delay)));
    EXPECT_FALSE(overStomp.entered);
    EXPECT_TRUE(overEffect.dropped);
    EXPECT_EQ(model->param(VN_PARAM_ORDER_STOMPS).value(), order);
    EXPECT_EQ(digits(model->param(VN_PARAM_ORDER_FX).value(), 4), (std::vector<int32_t>{2, 0, 1, 3}));

    // A drag that ends without a drop anywhere (the platform gives up at once here) leaves no pedal
    // in the dragging state, and hovering a pedal over itself changes nothing.
    QObject::connect(&stomps, &PedalRow::dragStarted, [&] {
        PedalView* boost = stomps.pedal(rawValue(SK::boost));
        EXPECT_TRUE(passOver(boost, boost->findChild<QDrag*>()->mimeData(), false).entered);
    });
    pickUp(stomps.pedal(rawValue(SK::boost)));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(stomps.dragging(), std::nullopt);
    EXPECT_EQ(model->param(VN_PARAM_ORDER_STOMPS).value(), order);
    // With no drag going on, even a pedal's own payload is refused.
    EXPECT_FALSE(passOver(wah, &text, false).entered);
}

// Drawn through a graphics scene (as the tone page shows it, scaled), a press and a move on a pedal still
// pick it up: the scene sends the moves only to what took the press.
TEST_F(RigViewTest, APedalInAGraphicsSceneCanBePickedUp) {
    model->showsAllPedals = true;
    model->advanced = true;
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    auto* rig = new RigView(*model);
    rig->resize(1072, rig->sizeHint().height());
    QGraphicsProxyWidget* proxy = scene.addWidget(rig);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1200, 900);
    view.show();
    rig->finishAnimations();
    int started = 0;
    QObject::connect(&rig->stompRow(), &PedalRow::dragStarted, [&] { ++started; });
    PedalView* boost = rig->stompRow().pedal(rawValue(SK::boost));
    const QPoint at = view.mapFromScene(proxy->mapToScene(QPointF(boost->mapTo(rig, QPoint(4, 120)))));
    test::mouse(view.viewport(), QEvent::MouseButtonPress, at);
    test::mouse(view.viewport(), QEvent::MouseMove, at + QPoint(30, 0));
    test::mouse(view.viewport(), QEvent::MouseButtonRelease, at + QPoint(30, 0), Qt::NoButton);
    EXPECT_EQ(started, 1);
}

// The snapshot, drawn at two pixels per point, puts every pedal where it stands, lit or dimmed: the same
// colours as the content drawn at one pixel per point.
TEST_F(RigViewTest, SnapshotsAtScaleTwoMatchTheContentAtScaleOne) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all);
        model->set(2, 1);  // the gate on: drawn plain
        model->set(59, 1); // the reverb on
        model->set(53, 0); // the delay off
        QStringList args{QStringLiteral("fretvane")};
        if (all) args << QStringLiteral("--all-pedals");
        const QImage two = Snapshot::render(*model, args);

        ContentView view(*model, ContentView::Kind::snapshot);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.setFixedSize(Snapshot::frame(*model));
        view.show();
        QImage one(view.size(), QImage::Format_ARGB32_Premultiplied);
        one.fill(Qt::transparent);
        view.render(&one);
        auto* rig = qobject_cast<RigView*>(view.panel(QStringLiteral("RigView")));
        ASSERT_NE(rig, nullptr);
        int shown = 0;
        for (PedalView* p : pedalsIn(*rig)) {
            if (!p->isVisibleTo(rig)) continue;
            ++shown;
            SCOPED_TRACE(p->face().id.toStdString());
            // A spot of bare face: left of the footswitch, under the title.
            const QPoint spot = p->mapTo(&view, QPoint(3, 200));
            const QColor a = one.pixelColor(spot), b = two.pixelColor(spot * 2);
            EXPECT_NEAR(a.red(), b.red(), 12);
            EXPECT_NEAR(a.green(), b.green(), 12);
            EXPECT_NEAR(a.blue(), b.blue(), 12);
        }
        EXPECT_EQ(shown, all ? 12 : 2);
    }
}

TEST_F(RigViewTest, StripsFollowTheirParametersAndTheClipLight) {
    InputStrip in(*model);
    OutputStrip out(*model);
    EXPECT_EQ(in.width(), 84);
    EXPECT_EQ(out.width(), 84);
    EXPECT_EQ(in.knob()->info().key, "input.gain");
    EXPECT_EQ(in.knob()->labelText(), "Gain");
    EXPECT_EQ(out.knob()->info().key, "output.level");
    EXPECT_EQ(out.knob()->labelText(), "Master");
    EXPECT_EQ(in.meter()->channel(), MeterFeed::Channel::input);
    EXPECT_EQ(out.left()->channel(), MeterFeed::Channel::outputL);
    EXPECT_EQ(out.right()->channel(), MeterFeed::Channel::outputR);

    EXPECT_FALSE(in.clipLight()->isOn());
    model->meters.inputClip = true;
    EXPECT_TRUE(in.clipLight()->isOn());
    model->meters.inputClip = false;
    EXPECT_FALSE(in.clipLight()->isOn());

    // Neither parameter is part of a sound: loading a preset leaves both where they were.
    model->set(VN_PARAM_INPUT_GAIN, 6);
    model->set(VN_PARAM_OUTPUT_LEVEL, -20);
    model->load(model->presets().front());
    EXPECT_FLOAT_EQ(model->param(VN_PARAM_INPUT_GAIN).value(), 6);
    EXPECT_FLOAT_EQ(model->param(VN_PARAM_OUTPUT_LEVEL).value(), -20);
}

// ---- The snapshot flags that set the rig up

TEST_F(RigViewTest, SnapshotFlagsLoadAPresetPickTheUserIRAndShowThePedals) {
    const int presets = int(model->presets().size());
    ASSERT_GE(presets, 2);
    struct Case {
        QStringList flags;
        std::optional<int> preset; // index of the loaded preset, none: the model's own stays
        bool userIR, all, advanced;
    };
    const QString last = QString::number(presets - 1);
    const std::vector<Case> cases = {
        {{}, std::nullopt, false, false, false},
        {{"--preset", "1"}, 1, false, false, false},
        {{"--preset", "+1"}, 1, false, false, false},
        {{"--preset", last, "--all-pedals"}, presets - 1, false, true, false},
        {{"--preset", QString::number(presets)}, std::nullopt, false, false, false},
        {{"--preset", "-1"}, std::nullopt, false, false, false},
        {{"--preset", "1.5"}, std::nullopt, false, false, false},
        {{"--preset", "one"}, std::nullopt, false, false, false},
        {{"--all-pedals", "--preset"}, std::nullopt, false, true, false},
        {{"--user-ir", "--advanced"}, std::nullopt, true, false, true},
        // The cabinet choice follows the preset's.
        {{"--user-ir", "--preset", "2"}, 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.join(' ').toStdString());
        AppServices s;
        s.settingsFile = dir.filePath(QStringLiteral("snap/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("snap"));
        AppModel fresh(false, s);
        const auto before = fresh.currentPresetID();
        ASSERT_NE(before, fresh.presets()[1].id);
        const QImage image = Snapshot::render(fresh, QStringList{"fretvane"} + c.flags);
        EXPECT_EQ(image.size(), QSize(2560, 1912));
        if (c.preset)
            EXPECT_EQ(fresh.currentPresetID(), fresh.presets()[size_t(*c.preset)].id);
        else
            EXPECT_EQ(fresh.currentPresetID(), before);
        EXPECT_EQ(fresh.param(VN_PARAM_CAB_MODEL).value() == 3.0f, c.userIR);
        EXPECT_EQ(fresh.showsAllPedals(), c.all);
        EXPECT_EQ(fresh.advanced(), c.advanced);
        EXPECT_TRUE(fresh.showsFullRig());
    }
}

TEST_F(RigViewTest, TheFullRigSnapshotHoldsTheRigBetweenTheStrips) {
    Snapshot::render(*model, {QStringLiteral("fretvane"), QStringLiteral("--all-pedals")});
    ContentView view(*model, ContentView::Kind::snapshot);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setFixedSize(Snapshot::frame(*model));
    view.show();
    auto* rig = qobject_cast<RigView*>(view.panel(QStringLiteral("RigView")));
    ASSERT_NE(rig, nullptr);
    QWidget* in = view.panel(QStringLiteral("InputStrip"));
    QWidget* out = view.panel(QStringLiteral("OutputStrip"));
    ASSERT_TRUE(qobject_cast<InputStrip*>(in));
    ASSERT_TRUE(qobject_cast<OutputStrip*>(out));
    const QRect r = rig->geometry();
    // Padded 20 points from the strips, 16 from what stands above and below.
    EXPECT_EQ(r.left(), in->geometry().right() + 1 + 20);
    EXPECT_EQ(out->geometry().left(), r.right() + 1 + 20);
    EXPECT_EQ(r.width(), 1280 - 2 * 84 - 2 * 20);
    // Every pedal stands: the widest row fits the page.
    EXPECT_EQ(standing(rig->stompRow()).size(), 8);
    for (PedalView* p : pedalsIn(*rig))
        EXPECT_TRUE(rig->rect().contains(p->geometry().translated(p->parentWidget()->mapTo(rig, QPoint()))))
            << p->face().id.toStdString();
}

} // namespace

// In Japanese and Chinese no English word is left on the rig or the strips: row headings, pedal titles,
// knob captions, the gate's and the amplifier's words, the cabinet's light, the equaliser's level.
TEST_F(RigViewTest, EveryWordOnTheRigReadsInTheChosenLanguage) {
    struct English {
        ~English() { installTranslations(QStringLiteral("none")); }
    } restore;
    for (const PedalFace* f : allFaces())
        model->set(f->toggle, 1);
    model->set(2, 1); // the gate on
    // Names that stay as they are in every language.
    static const QRegularExpression kept(QStringLiteral("Vane|AMPLIFICATION|Dly"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    for (const char* code : {"ja", "zh-Hans"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(installTranslations(QString::fromLatin1(code)));
        QWidget page;
        page.setAttribute(Qt::WA_DontShowOnScreen);
        auto* input = new InputStrip(*model, &page);
        auto* output = new OutputStrip(*model, &page);
        auto* rig = new RigView(*model, &page);
        output->move(input->sizeHint().width(), 0);
        rig->move(0, input->sizeHint().height());
        rig->resize(1072, rig->sizeHint().height());
        page.resize(1200, rig->y() + rig->height());
        page.show();
        rig->finishAnimations();
        QStringList texts;
        for (QLabel* l : page.findChildren<QLabel*>())
            if (l->isVisibleTo(&page)) texts << l->text();
        for (QAbstractButton* b : page.findChildren<QAbstractButton*>())
            if (b->isVisibleTo(&page)) texts << b->text();
        for (Knob* k : page.findChildren<Knob*>())
            if (k->isVisibleTo(&page)) texts << k->labelText();
        EXPECT_GT(texts.size(), 40);
        for (const QString& text : texts) {
            QString rest = text;
            rest.remove(kept);
            EXPECT_FALSE(rest.contains(word)) << text.toStdString();
        }
    }
}
