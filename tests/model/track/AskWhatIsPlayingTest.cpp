// Asking the music players while a capture runs: how often, never twice at once, and what the answers
// change.
#include "ModelTestSupport.h"
#include "core/AppModel.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::PlayingTrack;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;

// Answers what the test sets; while held, an ask waits until it is let go.
class FakePlayers final : public fv::NowPlayingService {
public:
    std::optional<PlayingTrack> current() override {
        std::unique_lock lock(mutex_);
        ++asks_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        return answer_;
    }
    void answer(std::optional<PlayingTrack> track) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(track);
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    int asks() {
        std::lock_guard lock(mutex_);
        return asks_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<PlayingTrack> answer_;
    bool held_ = false;
    int asks_ = 0;
};

const PlayingTrack kSong{QStringLiteral("Song"), QStringLiteral("A, B"), 83.5, QStringLiteral("Player")};

class AskWhatIsPlayingTest : public ::testing::Test {
protected:
    void TearDown() override {
        players->release();
        keepCapturing.reset();
        model.reset();
        drainEvents();
    }
    AppModel& make(bool persists = true) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        s.nowPlaying = players;
        model = std::make_unique<AppModel>(persists, s);
        model->transport.capturing = true;
        // The engine captures nothing here: the tick's transport poll would show the capture stopped, so
        // the test holds it on.
        keepCapturing = model->transport.capturing.subscribe([this] {
            if (!model->transport.capturing()) model->transport.capturing = true;
        });
        return *model;
    }
    // One poll of a capture `captured` seconds long, then the answer, if one was asked for, applied.
    void poll(AppModel& m, double captured) {
        m.askWhatIsPlaying(captured);
        ASSERT_TRUE(spinUntil([&] { return !m.captureAsking || players->asks() > 0; }));
        if (m.captureAsking) spinUntil([&] { return !m.captureAsking; }, 2000);
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::shared_ptr<FakePlayers> players = std::make_shared<FakePlayers>();
    std::unique_ptr<AppModel> model;
    fv::Subscription keepCapturing;
};

TEST_F(AskWhatIsPlayingTest, PollsAtThirtyHertzAskOnceASecond) {
    AppModel& m = make();
    players->answer(kSong);
    for (int tick = 0; tick < 90; ++tick) { // three seconds of polls
        poll(m, tick / 30.0);
        clock->advance(33ms);
    }
    EXPECT_EQ(players->asks(), 3);
}

TEST_F(AskWhatIsPlayingTest, NeverASecondAskWhileOneIsInFlight) {
    AppModel& m = make();
    players->answer(kSong);
    players->hold();
    for (int tick = 0; tick < 90; ++tick) {
        m.askWhatIsPlaying(2.0);
        drainEvents();
        clock->advance(33ms);
    }
    ASSERT_TRUE(spinUntil([&] { return players->asks() == 1; }));
    EXPECT_TRUE(m.captureAsking);
    players->release();
    ASSERT_TRUE(spinUntil([&] { return !m.captureAsking; }));
    EXPECT_EQ(players->asks(), 1);
    EXPECT_EQ(m.capturePlaying(), kSong);
}

TEST_F(AskWhatIsPlayingTest, TheFirstAnswerMovedBackIsTheCapturesTrack) {
    AppModel& m = make();
    players->answer(kSong);
    poll(m, 2.0);
    ASSERT_TRUE(m.captureTrack().has_value());
    EXPECT_DOUBLE_EQ(m.captureTrack()->position, 81.5);
    EXPECT_EQ(m.captureTrack()->song, QStringLiteral("Song"));
    EXPECT_EQ(m.capturePlaying(), kSong);

    // Later answers change only what plays now.
    PlayingTrack later = kSong;
    later.position = 90;
    players->answer(later);
    clock->advance(1s);
    poll(m, 8.5);
    EXPECT_DOUBLE_EQ(m.captureTrack()->position, 81.5);
    EXPECT_EQ(m.capturePlaying(), later);

    // Moved back past the song's start: held at 0.
    m.captureTrack = std::nullopt;
    clock->advance(1s);
    poll(m, 100);
    EXPECT_DOUBLE_EQ(m.captureTrack()->position, 0);
}

TEST_F(AskWhatIsPlayingTest, NoCapturedSecondsNoStoppedCaptureNoPersisting) {
    {
        AppModel& m = make();
        players->answer(kSong);
        poll(m, 0);
        EXPECT_EQ(m.capturePlaying(), kSong);
        EXPECT_EQ(m.captureTrack(), std::nullopt);

        // An answer that arrives after the capture stopped changes nothing.
        m.capturePlaying = std::nullopt;
        players->hold();
        clock->advance(1s);
        m.askWhatIsPlaying(3);
        ASSERT_TRUE(spinUntil([&] { return players->asks() == 2; }));
        keepCapturing.reset();
        m.transport.capturing = false;
        players->release();
        ASSERT_TRUE(spinUntil([&] { return !m.captureAsking; }));
        EXPECT_EQ(m.capturePlaying(), std::nullopt);
        EXPECT_EQ(m.captureTrack(), std::nullopt);
    }
    keepCapturing.reset();
    model.reset();
    AppModel& quiet = make(false);
    quiet.askWhatIsPlaying(3);
    drainEvents();
    EXPECT_FALSE(quiet.captureAsking);
    EXPECT_EQ(players->asks(), 2);
}

} // namespace
