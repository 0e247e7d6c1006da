// The pedal faces' details on the real model: the controls that follow a pedal's mode, the equaliser's
// faders, the gate's light, and every face's controls fitting inside it.
#include "RigFacesFixture.h"
#include "kit/ChoiceMenu.h"
#include "kit/ChoiceSwitch.h"
#include "kit/Fader.h"
#include "kit/Footswitch.h"
#include "kit/Knob.h"
#include "rig/PedalView.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace fv;

namespace {

// Builds pedal views from their face descriptions on the real model, sets parameters or sends
// mouse events, and checks that the controls and the model agree. A mode change can relabel,
// disable or swap a knob, so tests read the knobs again after it. The views are children of a host
// widget that is never shown; activating their layouts gives them the geometry that clicks and fit
// checks rely on. The last test sets every face side by side and also draws the pictures.
class PedalFacesTest : public fv::test::RigFacesTest {
protected:
    // Every call makes a new view, which the host owns, so the reference holds until the fixture
    // is destroyed.
    PedalView& pedal(const PedalFace& face) {
        auto* view = new PedalView(*model, face, &host);
        view->layout()->activate();
        return *view;
    }
    static QStringList labels(const PedalView& view) {
        QStringList out;
        for (Knob* k : view.knobs())
            out << k->labelText();
        return out;
    }
    QWidget host;
};

// The gate is added by hand because its face comes from its own function, not from a stomp or
// effect kind.
std::vector<const PedalFace*> allFaces() {
    std::vector<const PedalFace*> faces{&gateFace()};
    for (StompKind kind : kAllStompKinds)
        faces.push_back(&face(kind));
    for (EffectKind kind : kAllEffectKinds)
        faces.push_back(&face(kind));
    return faces;
}

TEST_F(PedalFacesTest, TheModulationModeRelabelsTheMixAndRetiresRegen) {
    PedalView& mod = pedal(face(EffectKind::modulation));
    // The mode control is reached through a general type; the cast and the assertion make sure
    // this face uses a menu before the test relies on it.
    auto* menu = dynamic_cast<ChoiceMenu*>(mod.modeControl());
    ASSERT_NE(menu, nullptr);
    struct Case {
        float mode;
        const char* label;
        const char* third;
        bool regen;
    };
    // Fractions round to the nearest mode, halves upwards: 2.49 is Phaser (2), 2.5 is Tremolo (3)
    // and 5.49 still Rotary (5). Regen works in modes 0, 1, 2 and 6. The last row returns from
    // Vibe to Phaser, so "Mix" must hold at both ends of the list.
    const Case cases[] = {
        {0, "Chorus", "Mix", true},   {1, "Flanger", "Mix", true},    {2.5f, "Tremolo", "Shape", false},
        {4, "Vibrato", "Mix", false}, {5, "Rotary", "Mix", false},    {5.49f, "Rotary", "Mix", false},
        {6, "Vibe", "Mix", true},     {2.49f, "Phaser", "Mix", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        model->set(VN_PARAM_MOD_MODE, c.mode);
        EXPECT_EQ(menu->currentLabel(), c.label);
        EXPECT_EQ(labels(mod), (QStringList{"Rate", "Depth", c.third, "Regen"}));
        Knob* regen = mod.knobs()[3];
        EXPECT_EQ(regen->isEnabled(), c.regen);
        auto* faded = dynamic_cast<QGraphicsOpacityEffect*>(regen->graphicsEffect());
        // A working knob must carry no opacity effect at all, so the fade has to be removed, not
        // just set to full, when Regen comes back.
        EXPECT_EQ(faded != nullptr, !c.regen);
        if (faded) {
            EXPECT_DOUBLE_EQ(faded->opacity(), 0.3);
        }
        // The relabelled knob still turns the mix.
        EXPECT_EQ(mod.knobs()[2]->info().key, "mod.mix");
    }
    // The menu lists the modes in their natural order and writes the chosen one.
    std::unique_ptr<QMenu> list(menu->buildMenu(nullptr));
    ASSERT_EQ(list->actions().size(), 7);
    // Position 3 is also mode 3 here. The last case left Phaser and "Mix", so "Shape" below shows
    // that the click reached the knob's label.
    list->actions()[3]->trigger();
    EXPECT_EQ(model->param(VN_PARAM_MOD_MODE).value(), 3.0f);
    EXPECT_EQ(mod.knobs()[2]->labelText(), "Shape");
}

TEST_F(PedalFacesTest, TheWahsFirstKnobIsThePedalOrTheSweepsSensitivity) {
    PedalView& wah = pedal(face(StompKind::wah));
    auto* modes = dynamic_cast<ChoiceSwitch*>(wah.modeControl());
    ASSERT_NE(modes, nullptr);
    struct Case {
        float mode;
        const char* first;
        vn_param_id param;
    };
    // One half still counts as the manual pedal, unlike the modulation mode, where 2.5 goes up.
    for (const Case& c :
         {Case{0, "Heel–Toe", VN_PARAM_WAH_POSITION}, Case{0.5f, "Heel–Toe", VN_PARAM_WAH_POSITION},
          Case{1, "Sens", VN_PARAM_WAH_SENS}}) {
        SCOPED_TRACE(c.mode);
        model->set(VN_PARAM_WAH_MODE, c.mode);
        // The mode decides which knob stands first, so the layout is settled again before its
        // place is checked.
        wah.layout()->activate();
        ASSERT_EQ(wah.knobs().size(), 2u);
        EXPECT_EQ(labels(wah), (QStringList{c.first, "Reso"}));
        Knob* first = wah.knobs()[0];
        EXPECT_TRUE(wah.rect().contains(first->geometry()));
        const float before = model->param(c.param).value();
        first->stepBy(-1);
        // Reading the expected parameter, not the knob's own, catches a knob that has the right
        // label but turns something else.
        EXPECT_NE(model->param(c.param).value(), before);
    }
    // A click on the switch's other segment changes the mode, and the knob with it.
    model->set(VN_PARAM_WAH_MODE, 0);
    // The switch has two segments, and the one not chosen is clicked. From mode 0 that is segment
    // 1, which must write 1 and bring the "Sens" parameter.
    const int other = modes->currentChoice() == 0 ? 1 : 0;
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(other).center().toPoint());
    EXPECT_EQ(model->param(VN_PARAM_WAH_MODE).value(), float(other));
    EXPECT_EQ(wah.knobs()[0]->info().id, other == 1 ? VN_PARAM_WAH_SENS : VN_PARAM_WAH_POSITION);
}

TEST_F(PedalFacesTest, TheEqualiserHasSixFadersOnItsBands) {
    PedalView& eq = pedal(face(EffectKind::eq));
    ASSERT_EQ(eq.faders().size(), 6u);
    EXPECT_TRUE(eq.knobs().empty());
    // The order matters: the loop pairs each row with the fader at the same place.
    const std::vector<std::pair<const char*, const char*>> bands = {{"eq.band1", "100"}, {"eq.band2", "330"},
                                                                    {"eq.band3", "900"}, {"eq.band4", "2.4k"},
                                                                    {"eq.band5", "6k"},  {"eq.level", "LVL"}};
    for (size_t i = 0; i < bands.size(); ++i) {
        Fader* f = eq.faders()[i];
        SCOPED_TRACE(bands[i].first);
        EXPECT_EQ(f->info().key, bands[i].first);
        EXPECT_EQ(f->label(), bands[i].second);
        EXPECT_EQ(f->trackRect().height(), 74);
        // A press near the top of the track raises that band and no other.
        const QPointF top = f->trackRect().center() - QPointF(0, f->trackRect().height() * 0.4);
        QTest::mousePress(f, Qt::LeftButton, {}, top.toPoint());
        QTest::mouseRelease(f, Qt::LeftButton, {}, top.toPoint());
        EXPECT_GT(model->param(f->info().id).value(), f->info().defaultValue);
        // The next fader has not been pressed yet, so it must still hold its default; a press that
        // spilled over would show here. The last fader has no neighbour to check.
        if (i + 1 < bands.size()) {
            const ParamInfo& next = eq.faders()[i + 1]->info();
            EXPECT_EQ(model->param(next.id).value(), next.defaultValue);
        }
    }
}

TEST_F(PedalFacesTest, TheGateLightShinesOnlyWhileOpenAndRunning) {
    PedalView& gate = pedal(gateFace());
    GateIndicator* indicator = gate.gateIndicator();
    ASSERT_NE(indicator, nullptr);
    struct Case {
        bool open;
        EngineState state;
        bool lit;
        const char* word;
    };
    // The word follows the gate alone, while the light also needs a running engine: an open gate
    // on a stopped engine reads "OPEN" but stays dark.
    const Case cases[] = {
        {true, EngineState::running(), true, "OPEN"},
        {true, EngineState::stopped(), false, "OPEN"},
        {true, EngineState::failed(QStringLiteral("gone")), false, "OPEN"},
        {false, EngineState::running(), false, "CLOSED"},
    };
    for (const Case& c : cases) {
        model->state = c.state;
        model->meters.gateOpen = c.open;
        EXPECT_EQ(indicator->isLit(), c.lit) << c.word << int(c.state.kind());
        EXPECT_EQ(indicator->text(), c.word);
    }
    EXPECT_EQ(labels(gate), (QStringList{"Thresh", "Release"}));
}

TEST_F(PedalFacesTest, EveryFacesControlsFitInsideItAboveTheFootswitch) {
    // Tremolo puts the relabelled "Shape" knob and the disabled Regen into the fit check and the
    // pictures.
    model->set(VN_PARAM_MOD_MODE, 3);
    std::vector<PedalView*> row;
    auto* board = new QWidget(&host);
    int x = 10;
    for (const PedalFace* f : allFaces()) {
        SCOPED_TRACE(f->id.toStdString());
        auto* view = new PedalView(*model, *f, board);
        view->layout()->activate();
        view->move(x, 10);
        x += f->width + 6;
        row.push_back(view);
        auto* foot = view->findChild<Footswitch*>();
        ASSERT_NE(foot, nullptr);
        // QRect's bottom is the last row inside, so a margin of exactly 12 would give 211; the
        // limit of 213 leaves two points of slack.
        EXPECT_LE(foot->geometry().bottom(), 224 - 12 + 1);
        // Only direct children are searched, so a label inside a control can't be taken for the
        // title.
        auto* title = view->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(title, nullptr);
        EXPECT_LT(title->geometry().bottom(), foot->geometry().top());
        QList<QWidget*> controls;
        // This search goes through all levels, so it also finds controls nested in containers, and
        // the footswitch too if it is one of them.
        for (ParamControl* c : view->findChildren<ParamControl*>())
            controls << c;
        if (view->gateIndicator()) controls << view->gateIndicator();
        for (QWidget* c : controls) {
            // The footswitch belongs below the title, so the check that controls end above the
            // title must not apply to it.
            if (c == foot) continue;
            // A nested control's geometry is relative to its own parent, so it is mapped to the
            // view before comparing.
            const QRect at(c->mapTo(view, QPoint()), c->size());
            EXPECT_TRUE(QRect(0, 0, f->width, 224).contains(at)) << c->metaObject()->className();
            EXPECT_LT(at.bottom(), title->geometry().top()) << c->metaObject()->className();
        }
    }
    // Half the board off, every other draggable: the picture to look at.
    for (size_t i = 0; i < row.size(); ++i) {
        // Odd places are switched off. Places 0, 3, 6 and so on get the drag look as well,
        // provided their face is movable.
        model->set(row[i]->face().toggle, i % 2 ? 0.0f : 1.0f);
        if (row[i]->face().movable && i % 3 == 0) row[i]->setDrag(QStringLiteral("x"));
    }
    // The last step left x 6 past the final face, so 4 more makes a right margin of 10 to match
    // the left; 20 in height gives 10 above and below.
    board->resize(x + 4, 224 + 20);
    fv::test::look(*board, QStringLiteral("pedal-faces"), 1.0);
    for (PedalView* view : row)
        fv::test::look(*view, QStringLiteral("pedal-") + view->face().id);
}

} // namespace
