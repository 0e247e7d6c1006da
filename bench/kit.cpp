// The control kit on the main thread: 200 level meters in a shown window, fed as the 30 Hz tick feeds
// them (six channels a tick), then the repaint that follows. Reports the main thread's time per tick and
// the meters repainted per tick; a steady signal must repaint nothing.
#include "kit/LevelMeter.h"

#include <QApplication>
#include <QGridLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace fv;

namespace {

constexpr int kMeters = 200;
constexpr std::array<MeterFeed::Channel, 6> kChannels = {
    MeterFeed::Channel::input,        MeterFeed::Channel::outputL,    MeterFeed::Channel::outputR,
    MeterFeed::Channel::meetingVoice, MeterFeed::Channel::meetingRig, MeterFeed::Channel::meetingSend};

struct MeterWall {
    QWidget window;
    MeterFeed feed;
    std::vector<LevelMeter*> meters;

    MeterWall() {
        auto* grid = new QGridLayout(&window);
        grid->setSpacing(4);
        for (int i = 0; i < kMeters; ++i) {
            auto* m = new LevelMeter(kChannels[size_t(i) % kChannels.size()], i % 2 == 1, &window, feed);
            m->setFixedSize(i % 2 ? QSize(80, 6) : QSize(6, 80));
            meters.push_back(m);
            grid->addWidget(m, i / 20, i % 20);
        }
        window.show();
        QCoreApplication::processEvents();
    }

    int repaints() const {
        int n = 0;
        for (const LevelMeter* m : meters)
            n += m->repaintRequests();
        return n;
    }

    void tick(const std::array<float, 6>& dbs) {
        for (size_t c = 0; c < kChannels.size(); ++c)
            feed.publish(kChannels[c], dbs[c]);
        QCoreApplication::processEvents(); // the repaint the tick leads to
    }
};

// Levels of a playing guitar: each channel moving by a few dB from tick to tick.
std::array<float, 6> playing(int64_t tick) {
    std::array<float, 6> dbs{};
    for (size_t c = 0; c < dbs.size(); ++c)
        dbs[c] = -24.0f + 18.0f * float(std::sin(0.37 * double(tick) + double(c)));
    return dbs;
}

void BM_MetersPlaying(benchmark::State& state) {
    MeterWall wall;
    int64_t tick = 0;
    const int before = wall.repaints();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        wall.tick(playing(tick++));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["repaints/tick"] = double(wall.repaints() - before) / double(tick);
    // The part of the main thread's 1/30 s that the meters take.
    state.counters["share of a tick"] = seconds / double(tick) * 30.0;
}
BENCHMARK(BM_MetersPlaying)->Unit(benchmark::kMicrosecond);

void BM_MetersPublishOnly(benchmark::State& state) {
    MeterWall wall;
    int64_t tick = 0;
    for (auto _ : state) {
        const auto dbs = playing(tick++);
        for (size_t c = 0; c < kChannels.size(); ++c)
            wall.feed.publish(kChannels[c], dbs[c]);
    }
}
BENCHMARK(BM_MetersPublishOnly)->Unit(benchmark::kMicrosecond);

void BM_MetersSteady(benchmark::State& state) {
    MeterWall wall;
    const std::array<float, 6> steady = {-18, -12, -12, -30, -20, -16};
    wall.tick(steady);
    const int before = wall.repaints();
    int64_t tick = 0;
    for (auto _ : state) {
        // Within 0.1 dB of the shown level: below the redraw step.
        std::array<float, 6> dbs = steady;
        for (float& db : dbs)
            db += (tick % 2 ? 0.1f : 0.0f);
        wall.tick(dbs);
        ++tick;
    }
    const int repainted = wall.repaints() - before;
    if (repainted != 0) state.SkipWithError("a steady signal repainted a meter");
    state.counters["repaints/tick"] = double(repainted) / double(tick);
}
BENCHMARK(BM_MetersSteady)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
