// The setup guide on the simulated machine: its pages and footer, the rows that come and go with the
// device choice, pictures of each page (written into FRETVANE_LOOK_DIR when set), and a whole first run
// in which a plucked string on the interface's second input is found, levelled and kept free of
// crackles.
#include "ModelTestSupport.h"
#include "RigFacesFixture.h"

#include "hal/SimBackend.h"
#include "kit/Theme.h"
#include "setup/LevelBar.h"
#include "setup/SetupGuideSheet.h"
#include "setup/SetupGuideView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::AudioConfig;
using fv::SetupGuideView;
using fv::test::sharedEngine;
using Step = fv::SetupGuide::Step;
using vn::hal::SimBackend;

// The result of sharedEngine() is dropped: the call is made for its effect, before the backend is
// asked for. The reference cast throws std::bad_cast if the system backend is not the simulated
// one, so a test fails there instead of going on with real devices.
SimBackend& sim() {
    sharedEngine();
    return dynamic_cast<SimBackend&>(vn::hal::systemBackend());
}

// A count of zero leaves that side without streams, so ("test:buds", 0, 2) can only be an output.
// Any other count becomes one single stream with that many channels.
vn::hal::SimDevice extraDevice(const char* uid, const char* name, int inputs, int outputs,
                               vn::hal::Transport transport = vn::hal::Transport::Other) {
    vn::hal::SimDevice d;
    d.uid = uid;
    d.name = name;
    d.transport = transport;
    if (inputs) d.inputStreams = {inputs};
    if (outputs) d.outputStreams = {outputs};
    return d;
}

class SetupGuideViewTest : public ::testing::Test {
protected:
    // The order matters: the host owns the view, which works on the model, so the widgets go
    // before the model. The engine outlives each test and is stopped by hand before its devices
    // are taken away.
    void TearDown() override {
        host.reset();
        model.reset();
        vn_engine_stop(sharedEngine());
        // A new test that adds a device must list its uid here, or the device stays on the
        // simulated machine for the tests that follow. The inner loop repeats until nothing by
        // that uid is left to remove.
        for (const char* uid : {"test:guitar", "test:buds", "test:twelve", "test:three"})
            while (sim().removeDevice(uid)) {
            }
        fv::test::drainEvents();
    }

    // Writes the config to a settings file in the test's own folder, builds the model on that file
    // and starts the setup. Any earlier window goes before the model it refers to.
    void makeModel(bool persists, const AudioConfig& config) {
        host.reset();
        model.reset();
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        // Time on this clock moves only when a test calls advance(), so delays measured by it
        // never run out by themselves.
        s.clock = clock;
        s.midi = std::make_shared<fv::MIDIService>();
        {
            // The store lives in its own block so that it is synced and closed before the model is
            // built on the same file.
            fv::SettingsStore store(true, s.settingsFile);
            store.setBool(QStringLiteral("remote.enabled"), false);
            store.setData(QStringLiteral("audio.config"), config.toJson());
            store.sync();
        }
        model = std::make_unique<AppModel>(persists, s);
        model->refreshDevices();
        // Set on the model too, so a test begins with this config whether or not the model took it
        // from the file.
        model->config = config;
        model->runSetup();
    }

    // The view is a child of the host, which deletes it. The reference returned here and the
    // `view` pointer are good only until the next host.reset().
    SetupGuideView& open() {
        host = std::make_unique<QWidget>();
        host->resize(SetupGuideView::kSize);
        view = new SetupGuideView(*model, host.get());
        host->show();
        return *view;
    }

    // A missing child is recorded as a failure and null is returned. EXPECT is used because ASSERT
    // can't stand in a function that returns a value.
    template <class T> T* find(const QString& name) {
        T* found = view->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString label(const char* name) {
        QLabel* l = find<QLabel>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }
    // A widget that was never built counts as not shown, without a failure, so this suits rows
    // that come and go. Visibility is asked relative to the view, whatever the state of the
    // windows above it.
    bool shown(const QString& name) {
        QWidget* w = view->findChild<QWidget*>(name);
        return w && w->isVisibleTo(view);
    }
    // Counts up from channel:0 and ends at the first number missing. Rows waiting for deferred
    // deletion would still be found, so call settle() after a change of device.
    int channelRows() {
        int n = 0;
        while (view->findChild<QAbstractButton*>(QStringLiteral("channel:%1").arg(n)))
            ++n;
        return n;
    }
    // Posted work and the pages given up, without a turn of the model's tick (which would put the
    // engine's silent meters over the levels a test sets).
    void settle() {
        QCoreApplication::sendPostedEvents();
        // Deferred deletes have to be asked for by type: the plain call above leaves them waiting
        // when control has not gone back to an event loop, and old rows would still be found by
        // name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void picture(const char* name) {
        settle();
        const QImage image = fv::test::look(*view, QStringLiteral("setup-") + QString::fromLatin1(name));
        EXPECT_EQ(image.size(), SetupGuideView::kSize * 2);
    }
    // Makes the model look as if audio ran at 48 kHz with 128 frames, without starting the engine.
    // The latency given here is the one the check page shows: 9.2 becomes "9 ms".
    void pretendRunning(double latencyMs) {
        vn_engine_status s{};
        s.running = 1;
        s.sampleRate = 48000;
        s.bufferFrames = 128;
        s.latencyMs = latencyMs;
        model->status = s;
        model->state = fv::EngineState::running();
    }

    // Members are destroyed in reverse order, so the host still goes before the model, and the
    // model before its clock and folder.
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> host;
    SetupGuideView* view = nullptr;
};

// Input and output are both the simulated interface, listening on channel 0 with a buffer of 128
// frames.
const AudioConfig kInterface{QString::fromLatin1(SimBackend::kInterfaceUid),
                             0,
                             QString::fromLatin1(SimBackend::kInterfaceUid),
                             0,
                             128,
                             0};

TEST_F(SetupGuideViewTest, PagesHeaderFooterAndTheRowsOfTheInputPage) {
    sim().addDevice(extraDevice("test:twelve", "Twelve In", 12, 2));
    fv::test::drainEvents();
    makeModel(false, kInterface);
    open();
    EXPECT_FALSE(shown(QStringLiteral("stepCounter")));
    EXPECT_EQ(view->leftButton()->text(), QStringLiteral("Skip Setup"));
    EXPECT_EQ(view->rightButton()->text(), QStringLiteral("Get Started"));
    EXPECT_TRUE(view->rightButton()->isDefault());
    // The tuner mute is on from the start of the guide; the first-run test below sees it off again
    // at the sound check.
    EXPECT_EQ(model->param(VN_PARAM_TUNER_MUTE).value(), 1.0f);
    picture("welcome");

    view->rightButton()->click();
    settle();
    // The welcome page has no number: the three steps counted are input, output and check.
    EXPECT_EQ(label("stepCounter"), QStringLiteral("Step 1 of 3"));
    EXPECT_EQ(label("title"), QStringLiteral("Where is your guitar plugged in?"));
    EXPECT_EQ(channelRows(), 2);
    EXPECT_EQ(label("heard"), QStringLiteral("Audio isn't running yet."));
    picture("input");
    // Five devices scroll, yet the list cuts no row through: each is seen whole or not at all.
    auto* list = view->findChild<QScrollArea*>(QStringLiteral("deviceList"));
    ASSERT_NE(list, nullptr);
    int whole = 0;
    for (QAbstractButton* row : list->widget()->findChildren<QAbstractButton*>()) {
        if (!row->objectName().startsWith(QStringLiteral("choice:"))) continue;
        // A row scrolled out of sight has an empty visible region and a row in full view has its
        // whole rectangle; anything between is a row cut by the edge of the list.
        const QRect seen = row->visibleRegion().boundingRect();
        EXPECT_TRUE(seen.isEmpty() || seen == row->rect()) << row->objectName().toStdString() << " is cut";
        whole += seen == row->rect();
    }
    EXPECT_GE(whole, 3);
    // Without something to scroll, the check for cut rows would prove nothing.
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);

    // Twelve inputs give eight rows; the device's channel starts again at its first.
    model->config =
        AudioConfig{QStringLiteral("sim:interface"), 1, QStringLiteral("sim:interface"), 0, 128, 0};
    find<QAbstractButton>(QStringLiteral("choice:test:twelve"))->click();
    settle();
    EXPECT_EQ(model->config().inputUID, QStringLiteral("test:twelve"));
    // The config set just before had channel 1, so the 0 here shows the reset and not a leftover.
    EXPECT_EQ(model->config().inputChannel, 0);
    EXPECT_EQ(channelRows(), 8);
    find<QAbstractButton>(QStringLiteral("channel:5"))->click();
    EXPECT_EQ(model->config().inputChannel, 5);
    find<QAbstractButton>(QStringLiteral("choice:test:twelve"))->click(); // already chosen: kept
    EXPECT_EQ(model->config().inputChannel, 5);

    // "No guitar input" hides the channels and keeps Continue.
    find<QAbstractButton>(QStringLiteral("choice:none"))->click();
    settle();
    EXPECT_EQ(channelRows(), 0);
    EXPECT_TRUE(label("noInput").startsWith(QStringLiteral("Fretvane won't listen to anything.")));
    EXPECT_TRUE(view->rightButton()->isEnabled());
    // A device that is gone does not.
    model->config = AudioConfig{QStringLiteral("test:gone"), 0, QStringLiteral("sim:interface"), 0, 128, 0};
    settle();
    EXPECT_FALSE(view->rightButton()->isEnabled());

    view->leftButton()->click();
    settle();
    EXPECT_EQ(view->state().step(), Step::welcome);
}

TEST_F(SetupGuideViewTest, PicturesOfTheListeningOutputAndCheckPages) {
    sim().addDevice(extraDevice("test:buds", "Buds Headphones", 0, 2, vn::hal::Transport::Bluetooth));
    sim().addDevice(extraDevice("test:three", "Three Out", 0, 3));
    fv::test::drainEvents();
    makeModel(false, kInterface);
    open();
    // Jumps straight to the page, past the footer buttons, so no audio is started and the levels
    // set by hand stand.
    view->go(Step::input);
    pretendRunning(9.2);
    // Channel 0 is well above channel 1 and is also the one chosen, so the label confirms the
    // choice.
    model->inputChannelDb = std::vector<float>{-24, -70};
    settle();
    EXPECT_EQ(label("heard"), QStringLiteral("Heard you on 1: Inst 1. That's the one."));
    EXPECT_EQ(find<QLabel>(QStringLiteral("heard"))->palette().color(QPalette::WindowText), fv::Theme::ok());
    picture("input-hearing");

    // The computer's own microphone into its own speakers howls; Bluetooth always warns.
    model->config = AudioConfig{QString::fromLatin1(SimBackend::kMicrophoneUid),
                                0,
                                QString::fromLatin1(SimBackend::kSpeakersUid),
                                0,
                                128,
                                0};
    view->go(Step::output);
    settle();
    EXPECT_TRUE(find<QLabel>(QStringLiteral("problemText"))->text().contains(QStringLiteral("howl")));
    EXPECT_FALSE(shown(QStringLiteral("outputs")));
    picture("output-warnings");
    find<QAbstractButton>(QStringLiteral("choice:test:three"))->click();
    settle();
    QComboBox* pairs = find<QComboBox>(QStringLiteral("outputs"));
    ASSERT_NE(pairs, nullptr);
    // Three outputs make one whole pair; the third is left over and gets no entry.
    EXPECT_EQ(pairs->count(), 1);
    EXPECT_FALSE(shown(QStringLiteral("problem")));

    model->config = kInterface;
    view->go(Step::check);
    // Silence on both channels: with nothing heard there is no peak to set a level from, and the
    // button stays off.
    model->inputChannelDb = std::vector<float>{-120, -120};
    settle();
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("setLevel"))->isEnabled());
    EXPECT_EQ(label("delayFigure"), QStringLiteral("9 ms"));
    EXPECT_EQ(label("delayText"), QStringLiteral("from string to ear. Feels instant."));
    picture("check");

    model->inputChannelDb = std::vector<float>{-20, -120};
    settle();
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("setLevel"))->isEnabled());
    find<QPushButton>(QStringLiteral("setLevel"))->click();
    // The gain brings the heard peak to -12 dB: -12 - (-20) = 8. The bar below then shows the
    // level after the gain, -20 + 8 = -12.
    EXPECT_EQ(model->param(VN_PARAM_INPUT_GAIN).value(), 8.0f);
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("setLevel"))->isEnabled());
    EXPECT_EQ(find<fv::LevelBar>(QStringLiteral("rigLevel"))->db(), -12.0f);
    picture("check-level-set");

    // The count goes up in two steps, as two separate crackles would move it. After them the
    // buffer has doubled from 128 to 256.
    model->meters.overloads = 1;
    model->meters.overloads = 2;
    settle();
    EXPECT_EQ(model->config().bufferFrames, 256);
    EXPECT_TRUE(label("bufferNote").contains(QStringLiteral("256 samples")));
    pretendRunning(23);
    settle();
    picture("check-buffer-note");
}

// Counts the audio starts the log tells of while it lives.
class StartLog {
public:
    // The handler is process-wide and does not pass messages on, so the log is silent while this
    // object lives. The count starts again at zero with each object.
    StartLog() {
        count() = 0;
        previous_ = qInstallMessageHandler(&StartLog::handle);
    }
    ~StartLog() { qInstallMessageHandler(previous_); }
    StartLog(const StartLog&) = delete;
    StartLog& operator=(const StartLog&) = delete;
    int starts() const { return count(); }

private:
    // Static because the message handler is a plain function and has no object to count in.
    static int& count() {
        static int n = 0;
        return n;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        // Tied to the opening words of the log line: if that wording changes, the count stays at
        // 0.
        if (message.startsWith(QLatin1String("Audio running:"))) ++count();
    }
    QtMessageHandler previous_ = nullptr;
};

// A plucked string, decaying, then a short rest: what a player strumming now and then gives.
std::vector<float> pluck(int channels, int playing, double rate) {
    const int frames = static_cast<int>(rate);
    std::vector<float> samples(static_cast<size_t>(frames * channels), 0.0f);
    // One second in all: at 48000 Hz, 36000 frames sound and the last 12000 stay zero. By then
    // exp(-4 * 0.75) has brought the string down to about 5 %.
    for (int i = 0; i < frames * 3 / 4; ++i) {
        const double t = i / rate;
        const double v = 0.25 * std::exp(-4.0 * t) *
                         (std::sin(2 * M_PI * 110 * t) + 0.5 * std::sin(2 * M_PI * 220 * t) +
                          0.25 * std::sin(2 * M_PI * 330 * t));
        // Samples are interleaved: with four channels and channel 1 playing, frame 10 lands at
        // index 41, and the other channels stay silent.
        samples[static_cast<size_t>(i * channels + playing)] = static_cast<float>(v);
    }
    return samples;
}

TEST_F(SetupGuideViewTest, AFirstRunFindsTheGuitarLevelsItAndRaisesTheBufferOnCrackles) {
    vn::hal::SimDevice guitarBox = extraDevice("test:guitar", "Guitar Box", 4, 2);
    sim().addDevice(guitarBox);
    // The string sounds on channel 1 while the config below starts on channel 0, so the guide has
    // to find it.
    sim().setInput("test:guitar", pluck(4, 1, 48000), 4, 48000);
    fv::test::drainEvents();
    const AudioConfig start{QStringLiteral("test:guitar"), 0, QStringLiteral("test:guitar"), 0, 128, 0};
    makeModel(true, start);
    host = std::make_unique<QWidget>();
    auto* sheet = new fv::SetupGuideSheet(*model, host.get());
    host->show();
    ASSERT_TRUE(sheet->isVisible());
    view = sheet->view();
    ASSERT_NE(view, nullptr);

    view->rightButton()->click(); // Get Started: audio starts
    ASSERT_TRUE(fv::test::spinUntil([&] { return model->state() == fv::EngineState::running(); }))
        << model->state().message().toStdString();
    ASSERT_TRUE(fv::test::spinUntil([&] { return model->config().inputChannel == 1; }))
        << "the guide did not find the guitar on the second input";
    clock->advance(250ms); // the restart on the new channel
    ASSERT_TRUE(fv::test::spinUntil([&] { return model->state() == fv::EngineState::running(); }));
    // The running state may still be the one from before the restart; a live level above the
    // threshold shows that the guitar is really heard on the new channel.
    ASSERT_TRUE(fv::test::spinUntil([&] { return view->state().liveDb() > fv::SetupGuide::kHeardDb; }));
    settle();
    EXPECT_EQ(label("heard"), QStringLiteral("Heard you on Input 2. That's the one."));

    view->rightButton()->click(); // Continue
    view->rightButton()->click(); // Continue to the sound check
    ASSERT_EQ(view->state().step(), Step::check);
    EXPECT_EQ(model->param(VN_PARAM_TUNER_MUTE).value(), 0.0f);
    // A whole pluck and its rest heard.
    QElapsedTimer heard;
    heard.start();
    // Only passes the time: 1.3 s is longer than the one-second pluck, so a loud beginning falls
    // within it.
    fv::test::spinUntil([&] { return heard.elapsed() > 1300; }, 3000);
    ASSERT_TRUE(view->state().canSetLevel());
    // Read before the click, since the gain is worked out from this peak: a peak of -9 dB would
    // give -3 dB.
    const float peak = view->state().heardDb();
    find<QPushButton>(QStringLiteral("setLevel"))->click();
    EXPECT_NEAR(model->param(VN_PARAM_INPUT_GAIN).value(), -12 - peak, 0.01);
    // The next strums reach the marked zone after the gain.
    float loudest = -120;
    heard.restart();
    fv::test::spinUntil(
        [&] {
            // The bar falls between strums, so the highest reading over the whole wait is kept; a
            // single look could fall in the rest.
            loudest = std::max(loudest, find<fv::LevelBar>(QStringLiteral("rigLevel"))->db());
            return heard.elapsed() > 1300;
        },
        3000);
    EXPECT_GE(loudest, -18.0f);
    EXPECT_LE(loudest, -6.0f);

    // Two crackles raise the buffer once, and audio restarts once.
    StartLog log;
    sim().overload("test:guitar");
    sim().overload("test:guitar");
    ASSERT_TRUE(fv::test::spinUntil([&] { return model->config().bufferFrames != 128; }));
    // The condition is never true, so this just turns events for 300 ms. Had each dropout raised
    // the buffer, it would stand at 512 by now.
    fv::test::spinUntil([] { return false; }, 300); // every dropout counted
    EXPECT_EQ(model->config().bufferFrames, 256);
    // The restart waits on the manual clock, so it doesn't come until the time is moved on.
    clock->advance(250ms);
    ASSERT_TRUE(fv::test::spinUntil([&] { return log.starts() >= 1; }));
    // A busy machine may crackle again at the new size, and the guide would rightly raise once more:
    // what these two dropouts did is read as soon as the one restart is there.
    EXPECT_EQ(log.starts(), 1);
    EXPECT_FALSE(model->isRestartPending());
    EXPECT_TRUE(label("bufferNote").contains(QStringLiteral("256")));

    view->rightButton()->click(); // Start Playing
    settle();
    EXPECT_FALSE(model->showSetup());
    EXPECT_FALSE(sheet->isVisible());
    model->settings().sync();
    // Read back through a second store on the same file, so the flag is known to be on disk. A
    // missing key counts as false and fails.
    EXPECT_TRUE(fv::SettingsStore(false, dir.filePath(QStringLiteral("config/Fretvane.ini")))
                    .boolValue(QStringLiteral("setup.done"))
                    .value_or(false));
}

} // namespace
