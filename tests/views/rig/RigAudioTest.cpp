// The window open with audio running on the simulated machine: a quiet tone goes into the audio
// interface, and turning the amplifier's Gain knob, through the knob's own accessibility actions as
// assistive technology would, is heard in the output meters the tick feeds.
#include "ModelTestSupport.h"

#include "audio/AudioRecords.h"
#include "kit/Knob.h"
#include "window/MainWindow.h"

#include "hal/SimBackend.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using fv::AppModel;
using fv::EngineState;
using fv::Knob;
using fv::test::sharedEngine;
using fv::test::spinUntil;
using vn::hal::SimBackend;

SimBackend& sim() {
    sharedEngine();
    return dynamic_cast<SimBackend&>(vn::hal::systemBackend());
}

// One second of a 220 Hz sine at -26 dBFS: clean enough for the amplifier's gain to change its level.
std::vector<float> quietTone() {
    std::vector<float> samples(48000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.05f * float(std::sin(2 * std::numbers::pi * 220.0 * double(i) / 48000.0));
    return samples;
}

// The visible knob of the parameter `key`, wherever it stands (the rig may be drawn through a scene).
Knob* knobFor(const char* key) {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* knob = qobject_cast<Knob*>(w);
            knob && knob->info().key == QLatin1String(key) && knob->isVisible())
            return knob;
    return nullptr;
}

void act(QWidget* w, const QString& action, int times) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    for (int i = 0; i < times; ++i)
        a->actionInterface()->doAction(action);
}

class RigAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim().setInput(SimBackend::kInterfaceUid, quietTone(), 1, 48000);
        const QString settings = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        {
            fv::SettingsStore s(true, settings);
            const fv::AudioConfig choice{QString::fromLatin1(SimBackend::kInterfaceUid),
                                         0,
                                         QString::fromLatin1(SimBackend::kInterfaceUid),
                                         0,
                                         256,
                                         0};
            s.setData(QStringLiteral("audio.config"), choice.toJson());
            s.setBool(QStringLiteral("setup.done"), true);
            s.sync();
        }
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = settings;
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        model = std::make_unique<AppModel>(true, s);
        window = std::make_unique<fv::MainWindow>(*model);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        // Counts the tick's readings on their way to the window's meters.
        auto forward = model->meters.feed;
        model->meters.feed = [this, forward](fv::MeterChannel channel, float db) {
            if (channel == fv::MeterChannel::outputL) ++ticks;
            if (forward) forward(channel, db);
        };
    }
    void TearDown() override {
        window.reset();
        model.reset();
        vn_engine_stop(sharedEngine());
        sim().setInput(SimBackend::kInterfaceUid, std::vector<float>(64, 0.0f), 1, 48000);
        fv::test::drainEvents();
    }

    // Lets `count` more meter readings reach the model and returns the highest output level among them.
    float levelOver(int count) {
        const int until = ticks + count;
        float highest = -120;
        EXPECT_TRUE(spinUntil([&] {
            highest = std::max(highest, model->meters.outLDb);
            return ticks >= until;
        }));
        return highest;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<fv::MainWindow> window;
    int ticks = 0;
};

TEST_F(RigAudioTest, TurningTheAmpGainKnobIsHeard) {
    ASSERT_TRUE(spinUntil([&] { return model->state() == EngineState::running(); }))
        << model->state().message().toStdString();
    // A clean amplifier with nothing before it but the gate, wide open.
    model->showsFullRig = true;
    model->chordBook.lyricsVisible = false;
    for (vn_param_id id : {5, 10, 15, 19, 23, 70, 73})
        model->set(id, 0);
    model->set(VN_PARAM_GATE_ON, 0);
    model->set(VN_PARAM_AMP_ON, 1);
    model->set(VN_PARAM_AMP_MODEL, 0);
    fv::test::drainEvents();

    Knob* gain = knobFor("amp.gain");
    ASSERT_NE(gain, nullptr) << "no Gain knob on the window's rig";
    const QString up = QAccessibleActionInterface::increaseAction();
    const QString down = QAccessibleActionInterface::decreaseAction();

    act(gain, down, 20);
    EXPECT_FLOAT_EQ(model->param(VN_PARAM_AMP_GAIN).value(), model->param(VN_PARAM_AMP_GAIN).info.min);
    ASSERT_TRUE(spinUntil([&] { return model->meters.outLDb > -90; })) << "no sound reaches the output";
    const float low = levelOver(15);

    act(gain, up, 20);
    EXPECT_FLOAT_EQ(model->param(VN_PARAM_AMP_GAIN).value(), model->param(VN_PARAM_AMP_GAIN).info.max);
    EXPECT_TRUE(spinUntil([&] { return model->meters.outLDb > low + 6; }))
        << "gain at its lowest " << low << " dB, at its highest " << model->meters.outLDb << " dB";
    const float high = levelOver(15);

    // And back down: the meters fall with it.
    act(gain, down, 20);
    EXPECT_TRUE(spinUntil([&] { return model->meters.outLDb < high - 6; }))
        << "gain at its highest " << high << " dB, back at its lowest " << model->meters.outLDb << " dB";
}

} // namespace
