// Meters and their feed: who follows a channel, when a meter repaints, and what it shows.
#include "kit/LevelMeter.h"
#include "core/SubModels.h"
#include "kit/ControlMath.h"
#include "kit/Theme.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using namespace fv;
using Channel = MeterFeed::Channel;

namespace {

// Red does not count as lit, so the levels used with this helper must keep the probed pixels below
// the bar's red end.
bool isLit(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.green() > 150 && c.blue() < 150; // the bar's green or yellow; the track is a dark grey
}

// Grabbing renders the widget without showing it, so these tests need no window.
QImage shot(QWidget& w) {
    return w.grab().toImage();
}

} // namespace

TEST(MeterFeedTest, ChannelsReachOnlyTheirMeters) {
    MeterFeed feed;
    LevelMeter a(Channel::outputL, false, nullptr, feed);
    LevelMeter b(Channel::outputL, true, nullptr, feed);
    LevelMeter other(Channel::input, false, nullptr, feed);

    // `a` and `b` follow the same channel, so one publish must reach both while `other` keeps its
    // initial 0.
    feed.publish(Channel::outputL, 0.0f);
    EXPECT_FLOAT_EQ(a.level(), meterLevel(0.0f));
    EXPECT_FLOAT_EQ(b.level(), meterLevel(0.0f));
    EXPECT_EQ(other.level(), 0.0f);

    feed.publish(Channel::meetingSend, 0.0f); // a channel nobody shows
    EXPECT_EQ(other.level(), 0.0f);
}

TEST(MeterFeedTest, TheTicksLevelsReachTheirChannels) {
    MeterFeed feed;
    std::vector<std::unique_ptr<LevelMeter>> meters;
    const Channel channels[] = {Channel::input,        Channel::outputL,    Channel::outputR,
                                Channel::meetingVoice, Channel::meetingRig, Channel::meetingSend};
    for (Channel c : channels)
        meters.push_back(std::make_unique<LevelMeter>(c, false, nullptr, feed));
    MeterModel levels;
    levels.inputDb = -30;
    levels.outLDb = -20;
    levels.outRDb = -10;
    levels.voiceDb = -40;
    levels.rigSendDb = -50;
    levels.sendDb = 0;
    feed.publish(levels);
    // The values stand in the order of `channels` above, and all six differ, so two channels
    // swapped inside publish would fail here.
    const float dbs[] = {-30, -20, -10, -40, -50, 0};
    for (size_t i = 0; i < meters.size(); ++i)
        EXPECT_FLOAT_EQ(meters[i]->level(), meterLevel(dbs[i])) << i;
}

TEST(MeterFeedTest, PublishingWithoutMetersDoesNothing) {
    MeterFeed feed;
    feed.publish(Channel::input, -3.0f);
    // Publishing to a channel without a meter must not create an entry for it; entries come from
    // the meters.
    EXPECT_EQ(feed.entryCount(), 0u);
}

TEST(MeterFeedTest, SmallChangesDoNotRepaint) {
    MeterFeed feed;
    LevelMeter meter(Channel::input, false, nullptr, feed);
    meter.resize(6, 120);

    feed.publish(Channel::input, -20.0f);
    const int first = meter.repaintRequests();
    EXPECT_EQ(first, 1);
    feed.publish(Channel::input, -20.0f); // steady signal
    feed.publish(Channel::input, -19.9f); // 0.0016 of the scale
    EXPECT_EQ(meter.repaintRequests(), first);
    // The level stays at the last one accepted for painting, not the last one published.
    EXPECT_FLOAT_EQ(meter.level(), meterLevel(-20.0f));
    // The step is measured from the -20 still shown. Measured from the ignored -19.9 it would
    // again be 0.0016 and be dropped, and a slow drift would leave the meter standing still.
    feed.publish(Channel::input, -19.8f); // 0.0032 of the scale
    EXPECT_EQ(meter.repaintRequests(), first + 1);
    EXPECT_FLOAT_EQ(meter.level(), meterLevel(-19.8f));
}

TEST(MeterFeedTest, ClosedMetersAreSkippedThenDropped) {
    MeterFeed feed;
    // Held by pointer so that it can be destroyed while the feed still lists it, ahead of `kept`
    // in the same channel.
    auto gone = std::make_unique<LevelMeter>(Channel::input, false, nullptr, feed);
    LevelMeter kept(Channel::input, false, nullptr, feed);
    gone.reset();

    feed.publish(Channel::input, -6.0f); // skips the dead entry
    EXPECT_FLOAT_EQ(kept.level(), meterLevel(-6.0f));
    // Publishing leaves the dead entry in the list, so both are still counted.
    EXPECT_EQ(feed.entryCount(), 2u);

    // Creating a meter is what clears dead entries: two entries, less the dead one, plus this one,
    // makes two again.
    LevelMeter later(Channel::outputR, false, nullptr, feed);
    EXPECT_EQ(feed.entryCount(), 2u); // the dead one went, the others stay in their order
    feed.publish(Channel::input, -12.0f);
    EXPECT_FLOAT_EQ(kept.level(), meterLevel(-12.0f));
}

TEST(LevelMeterViewTest, BarsGrowFromTheirEmptyEnd) {
    LevelMeterView horizontal(true);
    horizontal.resize(200, 8);
    // Half of 200 ends the bar at x = 100, between the two probes at 40 and 160.
    horizontal.showLevel(0.5f);
    QImage image = shot(horizontal);
    EXPECT_TRUE(isLit(image, 40, 4));
    EXPECT_FALSE(isLit(image, 160, 4));

    LevelMeterView vertical(false);
    vertical.resize(8, 200);
    // A quarter of 200 is 50 points from the bottom, so the bar covers y from 150 down: 190 is lit
    // and 100 is not.
    vertical.showLevel(0.25f);
    image = shot(vertical);
    EXPECT_TRUE(isLit(image, 4, 190));
    EXPECT_FALSE(isLit(image, 4, 100));

    // Resizing keeps the bar at the same fraction of the new length.
    vertical.resize(8, 400);
    // A quarter of 400 is 100 points, so the bar now starts at y = 300. A bar left at its old 50
    // points would start at 350 and fail the probe at 310.
    image = shot(vertical);
    EXPECT_TRUE(isLit(image, 4, 310));
    EXPECT_FALSE(isLit(image, 4, 290));
}

TEST(LevelMeterViewTest, BarColoursRunGreenToRedWithMarksAcross) {
    LevelMeterView meter(true);
    meter.resize(630, 10);
    // A full bar puts every colour zone on the picture at once.
    meter.showLevel(1.0f);
    const QImage image = shot(meter);
    const QColor low = image.pixelColor(100, 5);  // near -50 dB
    const QColor mid = image.pixelColor(500, 5);  // about -12.4 dB: yellow
    const QColor high = image.pixelColor(620, 5); // above -3 dB: red
    EXPECT_GT(low.green(), low.red());
    EXPECT_GT(mid.red(), 200);
    EXPECT_GT(mid.green(), 150);
    EXPECT_GT(high.red(), 200);
    EXPECT_LT(high.green(), 120);
    // The mark at -24 dB lies over the bar and lightens it.
    const int markX = int(meterLevel(-24.0f) * 630);
    // Three points to the side is clear of the mark yet close enough to have nearly the same bar
    // colour, so a difference in blue comes from the mark.
    const QColor mark = image.pixelColor(markX, 5);
    const QColor beside = image.pixelColor(markX + 3, 5);
    EXPECT_GT(mark.blue(), beside.blue());
}
