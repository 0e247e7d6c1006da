// The controls on the real central model: every change goes through AppModel::set, which clamps and
// stores, and the control follows the model's value whoever changed it.
#include "KitFixture.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "kit/Fader.h"
#include "kit/Knob.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fv;
using namespace fv::test;

namespace {

vn_param_id idOf(const char* key) {
    return ParamInfo::find(QString::fromLatin1(key))->id;
}

class KitOnModelTest : public ::testing::Test {
protected:
    KitOnModelTest() {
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

TEST_F(KitOnModelTest, KnobAndFaderWriteThroughTheModel) {
    const vn_param_id highCut = idOf("cab.highcut");
    Knob knob(bindParam(*model, highCut), Knob::Style{});
    model->set(highCut, 2000.0f);
    drag(&knob, knob.faceRect().center(), {0, -90}, 9);
    EXPECT_NEAR(model->param(highCut).value.get(), 6324.555f, 1.0f);

    // A change from elsewhere (a preset, MIDI, the remote) shows on the knob.
    model->set(highCut, 20000.0f);
    EXPECT_DOUBLE_EQ(knob.normalized(), 1.0);

    const vn_param_id band = idOf("eq.band1");
    Fader fader(bindParam(*model, band), QStringLiteral("100"), Fader::Style{});
    model->set(band, 12.0f);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&fader, &up); // sends 13: the model keeps the maximum
    EXPECT_FLOAT_EQ(model->param(band).value.get(), 12.0f);
    const QRectF track = fader.trackRect();
    mouse(&fader, QEvent::MouseButtonPress, {track.center().x(), track.bottom()});
    mouse(&fader, QEvent::MouseButtonRelease, {track.center().x(), track.bottom()}, Qt::NoButton);
    EXPECT_FLOAT_EQ(model->param(band).value.get(), -12.0f);
}
