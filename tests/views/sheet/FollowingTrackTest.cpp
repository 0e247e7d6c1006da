// The sheet following a backing track end to end, on the simulated devices: a generated track with two
// tapped lines plays and the sheet goes with it; a seek moves the lit line at once; after a wheel scroll
// the sheet is left where the player put it for three seconds, then goes back to the track.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "sheet/AutoScroller.h"
#include "sheet/SheetPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace fv;
using fv::test::spinUntil;

constexpr double kRate = 8000;
constexpr double kSeconds = 60;

class FollowingTrack : public ::testing::Test {
protected:
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        ASSERT_TRUE(dir.isValid());
        fv::AppServices s;
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        model = std::make_unique<AppModel>(false, s);
        std::string text = "[Verse]";
        for (int i = 1; i <= 60; ++i)
            text += "\n[Am]Line number " + std::to_string(i) + " of the [C]song";
        model->chordBook.lyrics = text;
        page = std::make_unique<SheetPage>(*model, true);
        page->resize(900, 600);
        page->show();
        fv::test::drainEvents();

        // A quiet 220 Hz tone as the track.
        const auto frames = static_cast<std::size_t>(kRate * kSeconds);
        track.resize(2 * frames);
        for (std::size_t i = 0; i < frames; ++i)
            track[2 * i] = track[2 * i + 1] =
                static_cast<int16_t>(2000 * std::sin(2 * M_PI * 220.0 * double(i) / kRate));
        model->startAudio();
        ASSERT_TRUE(spinUntil([&] { return model->state() == fv::EngineState::running(); }));
        vn_engine_set_track(fv::test::sharedEngine(), track.data(), int64_t(frames), kRate);
        model->trackPath = QStringLiteral("/music/generated.wav");
        ASSERT_TRUE(spinUntil([&] { return model->transport.trackLoaded(); }));
    }
    void TearDown() override {
        page.reset();
        model.reset();
        vn_engine_set_track(fv::test::sharedEngine(), nullptr, 0, kRate);
        vn_engine_stop(fv::test::sharedEngine());
        fv::test::drainEvents();
    }

    double position() const {
        vn_track_status s{};
        vn_engine_track_status(fv::test::sharedEngine(), &s);
        return s.position;
    }
    // Ties the line to the place the track stands at, as a tap does.
    void tapAt(int line, double seconds) {
        model->seekTrack(seconds);
        ASSERT_TRUE(spinUntil([&] { return std::abs(position() - seconds) < 0.01; }));
        model->syncLine(line);
    }
    QScrollBar* bar() const { return page->scroller()->verticalScrollBar(); }
    // Where following puts the sheet for the track's place now: its map's place 30 % down the viewport.
    int followed() const {
        const std::optional<RhythmTrack> map = page->state().audioMap();
        if (!map) return -1;
        return std::clamp(int(std::lround(map->y(position()) - 0.3 * page->scroller()->viewport()->height())),
                          0, bar()->maximum());
    }
    // The offset that puts the line's row 30 % down the viewport.
    int offsetOf(int line) const {
        const double top = page->state().spans().at(line).first;
        return std::clamp(int(std::lround(top - 0.3 * page->scroller()->viewport()->height())), 0,
                          bar()->maximum());
    }

    QTemporaryDir dir;
    std::vector<int16_t> track;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SheetPage> page;
};

TEST_F(FollowingTrack, TheSheetGoesWithTheTrackJumpsWithASeekAndWaitsAfterAWheelScroll) {
    tapAt(5, 2);
    tapAt(40, 40);
    ASSERT_EQ(model->syncPoints().size(), 2u);
    ASSERT_TRUE(spinUntil([&] { return page->autoScroller()->timerActive(); }, 2000))
        << "following the audio runs without auto-scroll";
    EXPECT_FALSE(model->chordBook.lyricsScrolling());

    model->seekTrack(0);
    ASSERT_TRUE(spinUntil([&] { return position() < 0.01; })) << "the seek to the start, at " << position();
    model->toggleSheetPlay();
    // Lines before the first tapped one while the track is short of 2 s, that line from there on. The
    // line lit before the seek (40) may still be lit until the page's next step, so the wait is for the
    // tapped line itself.
    ASSERT_TRUE(spinUntil(
        [&] {
            const int lit = page->state().activeLine().value_or(0);
            return lit >= 5 && lit <= 7;
        },
        6000))
        << "the first tapped line; lit " << page->state().activeLine().value_or(-1) << " at " << position()
        << " s, sheet at " << bar()->value();
    EXPECT_GE(position(), 1.9);
    EXPECT_LE(page->state().activeLine().value_or(0), 7);
    EXPECT_NEAR(bar()->value(), followed(), 40) << "the sheet goes with the track";

    // A seek: the lit line and the sheet move at the next steps, well before a scroll's three seconds.
    model->seekTrack(40.2);
    ASSERT_TRUE(spinUntil([&] { return position() >= 40.2 && position() < 41; }))
        << "the seek, at " << position();
    QElapsedTimer seek;
    seek.start();
    ASSERT_TRUE(spinUntil([&] { return page->state().activeLine().value_or(0) >= 40; }, 2500))
        << "not held back like a scroll";
    EXPECT_LE(page->state().activeLine().value_or(0), 41);
    EXPECT_LT(seek.elapsed(), 2500) << "not held back like a scroll";
    ASSERT_TRUE(spinUntil([&] { return std::abs(bar()->value() - followed()) <= 10; }, 1000))
        << "sheet at " << bar()->value() << ", the track's place at " << followed();
    EXPECT_NEAR(bar()->value(), offsetOf(40), 100) << "near the row of the line tied at 40 s";

    // A wheel scroll up by the player: the sheet stays there while the track plays on. The test's clock
    // starts first, so that a look before its 3,000 ms is one before the sheet's three seconds too.
    const QPoint at(100, 100);
    QWheelEvent wheel(at, page->scroller()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 360),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QElapsedTimer held;
    held.start();
    QApplication::sendEvent(page->scroller()->viewport(), &wheel);
    const int put = bar()->value();
    ASSERT_LT(put, followed() - 50) << "the wheel moved the sheet";
    while (held.elapsed() < 2700) {
        QTest::qWait(50);
        const int now = bar()->value();
        const qint64 looked = held.elapsed();
        if (looked >= 3000) break; // a busy machine held the test up past the pause
        ASSERT_EQ(now, put) << "moved after " << looked << " ms";
    }
    ASSERT_TRUE(spinUntil([&] { return std::abs(bar()->value() - followed()) <= 10; }, 10'000))
        << "back with the track after three seconds";
    EXPECT_GE(held.elapsed(), 3000);
    model->toggleSheetPlay();
}

} // namespace
