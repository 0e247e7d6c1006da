// Recording on a real sound server: a PulseAudio daemon of the test's own, the guitar played into its
// guitar bus and the rig on its speakers. What reaches the files is read back and measured. (Capturing the
// computer's audio needs the rig on a card of its own: on the server's own output the engine refuses it,
// so that the rig never captures itself.)
#include "PrivatePulse.h"
#include "core/AppModel.h"
#include "core/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using fv::AppModel;
using fv::AudioConfig;
using fv::EngineState;

constexpr double kPi = 3.14159265358979323846;

template <class Done> bool spinUntil(Done done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

std::vector<float> sine(double hz, double amplitude, double seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * 48000));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * double(i) / 48000));
    return out;
}

// The largest sample of a file and its length in seconds, as the track decoder reads it.
struct Level {
    double peak = -1;
    double seconds = 0;
};
Level levelOf(const QString& path) {
    auto decoded = AppModel::decodeTrack(path, {});
    const auto* track = std::get_if<fv::DecodedTrack>(&decoded);
    if (!track) return {};
    int peak = 0;
    for (int16_t s : track->samples)
        peak = std::max(peak, std::abs(int(s)));
    return {peak / 32767.0, double(track->samples.size() / 2) / track->rate};
}

class RecordingServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fv::test::PrivatePulse::binary("pulseaudio") || !fv::test::PrivatePulse::binary("pacat"))
            GTEST_SKIP() << "pulseaudio and its utilities are not installed (./dev installs them where the "
                            "desktop has no PipeWire pulse server)";
        std::string why;
        if (!server.start(&why)) GTEST_SKIP() << "no private PulseAudio: " << why;
        server.listen();
        setenv("FRETVANE_AUDIO", "alsa", 1);
        setenv("HOME", server.runtime().c_str(), 1);
    }

    void TearDown() override {
        if (model) model->stopAudio();
        model.reset();
        server.stop();
    }

    // The rig on the server's speakers, the guitar from its default source.
    AppModel& launch() {
        {
            fv::SettingsStore s(true, dir.filePath(QStringLiteral("Fretvane.ini")));
            s.setData(
                QStringLiteral("audio.config"),
                AudioConfig{QStringLiteral("default"), 0, QStringLiteral("default"), 0, 256, 0}.toJson());
            s.setBool(QStringLiteral("setup.done"), true);
            s.sync();
        }
        fv::AppServices services;
        services.settingsFile = dir.filePath(QStringLiteral("Fretvane.ini"));
        services.dataFolder = dir.filePath(QStringLiteral("data"));
        services.musicFolder = dir.filePath(QStringLiteral("music"));
        model = std::make_unique<AppModel>(true, services);
        AppModel& m = *model;
        EXPECT_TRUE(spinUntil([&] { return m.state() == EngineState::running(); }, 20000))
            << m.state().message().toStdString();
        return m;
    }

    fv::test::PrivatePulse server;
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
};

TEST_F(RecordingServerTest, ARecordingHoldsTheRigAndTheDryGuitar) {
    server.feed(sine(220, 0.3, 1));
    AppModel& m = launch();
    m.toggleRecording();
    ASSERT_EQ(m.recordError(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return vn_engine_record_seconds(m.engine) >= 1.5; }, 20000));
    m.toggleRecording();
    ASSERT_TRUE(m.lastRecording().has_value());
    const QString main = *m.lastRecording();
    const QString dry = QString(main).replace(QStringLiteral(".wav"), QStringLiteral(" DI.wav"));
    const Level wet = levelOf(main), guitar = levelOf(dry);
    EXPECT_GE(wet.seconds, 1.5);
    EXPECT_GT(wet.peak, 0.01) << "the rig's output is silent";
    EXPECT_GE(guitar.seconds, 1.5);
    EXPECT_NEAR(guitar.peak, 0.3, 0.03) << "the dry file is not the guitar as it came in";
}

} // namespace
