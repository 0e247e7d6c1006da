// Every pedal face on the real model: its size and controls, and the dimmed look that follows its switch.
#include "rig/PedalView.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "kit/Knob.h"
#include "rig/OffLook.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fv;

namespace {

class PedalViewTest : public ::testing::Test {
protected:
    PedalViewTest() {
        AppServices s;
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        // The model does not own its engine: every test shares the one simulated engine.
        s.createEngine = [] { return fv::test::sharedEngine(); };
        model = std::make_unique<AppModel>(false, s);
    }
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST_F(PedalViewTest, EveryFaceFollowsItsSwitch) {
    std::vector<const PedalFace*> faces{&gateFace()};
    for (StompKind kind : kAllStompKinds)
        faces.push_back(&face(kind));
    for (EffectKind kind : kAllEffectKinds)
        faces.push_back(&face(kind));
    for (const PedalFace* f : faces) {
        SCOPED_TRACE(f->id.toStdString());
        PedalView pedal(*model, *f);
        EXPECT_EQ(pedal.size(), QSize(f->width, 224));
        EXPECT_EQ(pedal.findChildren<Knob*>().size(), f->knobs.size());
        auto* look = dynamic_cast<OffLookEffect*>(pedal.graphicsEffect());
        ASSERT_NE(look, nullptr);
        model->set(f->toggle, 0.5f);
        EXPECT_FALSE(pedal.isOn());
        EXPECT_DOUBLE_EQ(look->look().saturation, Look::pedalOff().saturation);
        model->set(f->toggle, 1.0f);
        EXPECT_TRUE(look->look().isPlain());
    }
    PedalView boost(*model, face(StompKind::boost));
    boost.setDrag(dragPayload(StompKind::boost));
    EXPECT_EQ(boost.dragPayload(), QStringLiteral("stomp:5"));
}
