// Meeting Mode on a real sound server: a PulseAudio daemon of the test's own makes the loopback pair, the
// device list shows it, the rig's send played into "Fretvane Loopback" is heard back on "Fretvane
// Microphone", and a server that is gone says why the pair could not be made.
#include "PrivatePulse.h"
#include "core/AppModel.h"
#include "core/SettingsStore.h"
#include "hal/PulseMonitor.h"
#include "meeting/SoundServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using fv::AppModel;
using fv::AudioConfig;
using fv::AudioDevice;
using fv::EngineState;

constexpr double kPi = 3.14159265358979323846;

template <class Done> bool spinUntil(Done done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// What a shell command printed.
std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// How many modules of the pair the server has loaded: lines of the module list that name it.
int pairModules() {
    const std::string modules = output("pactl list short modules");
    int count = 0;
    size_t line = 0;
    while (line < modules.size()) {
        const size_t end = std::min(modules.find('\n', line), modules.size());
        if (modules.substr(line, end - line).find("fretvane_") != std::string::npos) ++count;
        line = end + 1;
    }
    return count;
}

// A copy: the model's list is replaced at every listing, and a pointer into it with it.
std::optional<AudioDevice> named(const std::vector<AudioDevice>& devices, const char* name) {
    for (const AudioDevice& d : devices)
        if (d.name == QString::fromUtf8(name)) return d;
    return std::nullopt;
}

class MeetingServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fv::test::PrivatePulse::binary("pulseaudio") || !fv::test::PrivatePulse::binary("pactl"))
            GTEST_SKIP() << "pulseaudio and pactl are not installed (./dev installs them where the desktop "
                            "has no PipeWire pulse server)";
        std::string why;
        if (!server.start(&why)) GTEST_SKIP() << "no private PulseAudio: " << why;
        server.listen(); // someone hears the speakers, so they keep time
        setenv("FRETVANE_AUDIO", "alsa", 1);
        setenv("HOME", server.runtime().c_str(), 1);
    }

    // A model that plays through the server's own PCM (its speakers), with no guitar input.
    AppModel& launch() {
        {
            fv::SettingsStore s(true, dir.filePath(QStringLiteral("Fretvane.ini")));
            s.setData(QStringLiteral("audio.config"),
                      AudioConfig{AudioConfig::kNoInput, 0, QStringLiteral("default"), 0, 256, 0}.toJson());
            s.setBool(QStringLiteral("setup.done"), true);
            s.sync();
        }
        fv::AppServices services;
        services.settingsFile = dir.filePath(QStringLiteral("Fretvane.ini"));
        services.dataFolder = dir.filePath(QStringLiteral("data"));
        model = std::make_unique<AppModel>(true, services);
        return *model;
    }

    void TearDown() override {
        if (model) model->stopAudio();
        model.reset();
        server.stop();
    }

    fv::test::PrivatePulse server;
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
};

TEST_F(MeetingServerTest, ThePairIsMadeOnceListedAndCarriesTheSendToTheCallsMicrophone) {
    AppModel& m = launch();
    ASSERT_TRUE(spinUntil([&] { return m.state().kind() != EngineState::Kind::stopped; }, 10000));
    ASSERT_EQ(m.state(), EngineState::running()) << m.state().message().toStdString();

    m.createMeetingDevice();
    EXPECT_TRUE(m.meetingDeviceCreating());
    ASSERT_TRUE(spinUntil([&] { return !m.meetingDeviceCreating(); }, 5000));
    ASSERT_EQ(m.meetingError(), std::nullopt) << m.meetingError()->toStdString();
    EXPECT_EQ(pairModules(), 2);
    // Again: the sink is there, nothing is loaded.
    EXPECT_EQ(fv::SoundServer::createNow(), std::nullopt);
    EXPECT_EQ(pairModules(), 2);

    const std::optional<AudioDevice> send = named(m.devices(), "Fretvane Loopback");
    const std::optional<AudioDevice> microphone = named(m.devices(), "Fretvane Microphone");
    ASSERT_TRUE(send);
    ASSERT_TRUE(microphone);
    EXPECT_EQ(send->uid, QStringLiteral("pulse:DEVICE=fretvane_loopback"));
    EXPECT_TRUE(send->isVirtual);
    EXPECT_EQ(send->inputs, 0);
    EXPECT_EQ(send->outputs, 2);
    EXPECT_TRUE(microphone->isVirtual);
    EXPECT_EQ(microphone->inputs, 2);
    EXPECT_EQ(microphone->outputs, 0);
    // Monitors are the server's own business: never a device of their own.
    for (const AudioDevice& d : m.devices())
        EXPECT_FALSE(d.uid.contains(QStringLiteral(".monitor"))) << d.uid.toStdString();
    // The server's own PCM leads to the player's microphone: a voice, never a send.
    const std::optional<AudioDevice> serverPcm = named(m.devices(), "Default (sound server)");
    ASSERT_TRUE(serverPcm);
    EXPECT_FALSE(serverPcm->isVirtual);
    EXPECT_EQ(m.meetingDevice(), send); // a known loopback: used without asking
    EXPECT_EQ(m.meetingMicrophoneName(), std::optional(QStringLiteral("Fretvane Microphone")));
    for (const AudioDevice& d : m.meetingMics())
        EXPECT_NE(d.name, QStringLiteral("Fretvane Microphone"));

    // A 440 Hz track under the rig, sent to the loopback; the tuner listens where a call program would.
    std::vector<int16_t> track(2 * 48000 * 2);
    for (size_t i = 0; i < track.size() / 2; ++i)
        track[2 * i] = track[2 * i + 1] =
            static_cast<int16_t>(9000 * std::sin(2 * kPi * 440.0 * double(i) / 48000.0));
    m.setMeetingMode(true);
    ASSERT_TRUE(spinUntil([&] { return m.status().meeting == 1; }, 10000))
        << m.state().message().toStdString() << " / " << m.meetingError().value_or(QString()).toStdString();
    vn_engine_play_track(m.engine, track.data(), static_cast<int64_t>(track.size() / 2), 48000);
    vn_engine_track_loop(m.engine, true);

    char error[256] = {};
    ASSERT_TRUE(vn_engine_tuner_listen(m.engine, microphone->uid.toUtf8().constData(), error, sizeof error))
        << error;
    // Readings every 50 ms over three seconds, after the first few, in which the send's clock bridge
    // learns its fill: a dropout on a busy machine upsets a few readings, not their median.
    spinUntil([] { return false; }, 3000);
    std::vector<float> readings;
    for (int i = 0; i < 60; ++i) {
        spinUntil([] { return false; }, 50);
        vn_tuner_reading r{};
        vn_engine_tuner(m.engine, &r);
        if (r.frequency > 0) readings.push_back(r.frequency);
    }
    vn_engine_tuner_listen_stop(m.engine);
    ASSERT_GE(readings.size(), 20u) << "the microphone heard no pitch";
    std::sort(readings.begin(), readings.end());
    const float heard = readings[readings.size() / 2];
    // The pitch the call program hears: the send crosses from the rig's clock to the loopback's (and
    // from 48 to 44.1 kHz) through a drift-following resampler, within a few cents.
    EXPECT_NEAR(heard, 440.0f, 440.0f * 0.003f);
}

TEST_F(MeetingServerTest, WithTheServerGoneTheCallSaysWhy) {
    AppModel& m = launch();
    server.stop();
    m.createMeetingDevice();
    ASSERT_TRUE(spinUntil([&] { return !m.meetingDeviceCreating(); }, 5000));
    ASSERT_TRUE(m.meetingError().has_value());
    const QString prefix = QStringLiteral("Couldn't make the loopback device: ");
    EXPECT_TRUE(m.meetingError()->startsWith(prefix)) << m.meetingError()->toStdString();
    EXPECT_GT(m.meetingError()->size(), prefix.size()) << "the server's reason follows";
}

TEST_F(MeetingServerTest, AStoppedServerIsNotAnsweringAndNothingOnTheWindowsThreadWaitsForIt) {
    AppModel& m = launch();
    ASSERT_EQ(fv::SoundServer::answerNow(), fv::SoundServerAnswer::runs);
    server.pause();     // the socket is still there, taking connections, and nobody answers them
    m.refreshDevices(); // the first listing waits a moment for the server, then gives what it had
    const size_t listed = m.devices().size();

    // The Meeting panel's look at the server: asked off the window's thread, answered later.
    m.askSoundServer();
    EXPECT_EQ(m.soundServerAnswer(), fv::SoundServerAnswer::runs) << "the window waited for the answer";
    QElapsedTimer t;
    t.start();
    m.refreshDevices(); // a server known to be silent is not waited for again
    EXPECT_LT(t.elapsed(), vn::hal::PulseWatch::kListMs) << "the listing waited on a silent server";
    EXPECT_EQ(m.devices().size(), listed) << "a silent server keeps the devices it had";
    ASSERT_TRUE(spinUntil([&] { return m.soundServerAnswer() != fv::SoundServerAnswer::runs; }, 10000));
    EXPECT_EQ(m.soundServerAnswer(), fv::SoundServerAnswer::notAnswering);

    server.resume();
    m.askSoundServer();
    ASSERT_TRUE(spinUntil([&] { return m.soundServerAnswer() == fv::SoundServerAnswer::runs; }, 10000));
    server.stop(); // gone: nobody takes the connection
    EXPECT_EQ(fv::SoundServer::answerNow(), fv::SoundServerAnswer::absent);
}

} // namespace
