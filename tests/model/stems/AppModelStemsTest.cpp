// The stem mix on the model, with separators the test makes and holds back, and a watch on what reaches
// the engine: separating once and remixing after that, levels that change while a separation runs, the
// failures, the stem cache, the lead toggle, tracks and separators that change under a separation, and
// the stem model's loading.
#include "ModelTestSupport.h"
#include "core/AppModel.h"

#include "stems/InstalledStemModels.h"
#include "stems/StemCache.h"
#include "stems/StemModels.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using fv::AppModel;
using fv::SeparationError;
using fv::SeparationState;
using fv::StemLevel;
using fv::Stems;
using fv::TrackAudio;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;

const QString kMono =
    QStringLiteral("This track is mono, so there is no centre to find. A stem model can still split it.");

// A separator whose runs wait at a gate the test opens. Each run reports 0.25, waits (stopping with
// `cancelled` when told to), reports 0.75 and returns every stem as the samples `make` gives for it.
class FakeSeparator final : public fv::StemSeparator {
public:
    FakeSeparator(QString id, QStringList stems) : id_(std::move(id)), stems_(std::move(stems)) {}

    QString id() const override { return id_; }
    QString name() const override { return id_; }
    QStringList stems() const override { return stems_; }
    std::optional<SeparationError> separateInto(const TrackAudio& track, const fv::ProgressReport& progress,
                                                fv::StemSink& sink) const override {
        std::unique_lock lock(mutex_);
        const int index = calls_++;
        lock.unlock();
        if (!progress(0.25)) return SeparationError::cancelled();
        lock.lock();
        while (released_ <= index) {
            if (changed_.wait_for(lock, std::chrono::milliseconds(5)) == std::cv_status::timeout) {
                lock.unlock();
                if (!progress(0.25)) return SeparationError::cancelled();
                lock.lock();
            }
        }
        if (failure_) return *failure_;
        lock.unlock();
        progress(0.75);
        for (const QString& stem : stems_)
            if (!sink.append(stem, make(stem, track))) return SeparationError::cancelled();
        return std::nullopt;
    }

    // The samples of a stem: by default every sample of the track's length holds the stem's number.
    std::function<std::vector<int16_t>(const QString&, const TrackAudio&)> make =
        [this](const QString& stem, const TrackAudio& track) {
            return std::vector<int16_t>(track.samples.size(),
                                        static_cast<int16_t>(100 * (stems_.indexOf(stem) + 1)));
        };

    void release(int count = 1000) {
        std::lock_guard lock(mutex_);
        released_ = count;
        changed_.notify_all();
    }
    void fail(SeparationError error) {
        std::lock_guard lock(mutex_);
        failure_ = error;
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    QString id_;
    QStringList stems_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable int calls_ = 0;
    int released_ = 0;
    std::optional<SeparationError> failure_;
};

// Installed models the test chooses, each loading into the separator or failure it was given.
class FakeStemModels final : public fv::StemModels {
public:
    QStringList installed() const override { return files; }
    fv::StemModelLoad load(const QString& path) const override {
        ++loads;
        const auto found = models.find(path);
        if (found == models.end()) return fv::StemModelFault{"no such model"};
        return found->second;
    }
    QStringList files;
    std::map<QString, fv::StemModelLoad> models;
    mutable int loads = 0;
};

struct Swap {
    std::vector<int16_t> samples;
    double rate = 0;
};

class AppModelStemsTest : public ::testing::Test {
protected:
    void SetUp() override { makeModel(false); }
    void TearDown() override {
        if (centre) centre->release();
        for (auto& s : separators)
            s->release();
        if (model) spinUntil([&] { return model->jobs.running() == 0; });
        model.reset();
        drainEvents();
    }

    void makeModel(bool persisting, QStringList arguments = {},
                   std::shared_ptr<fv::StemModels> stemModels = nullptr) {
        if (model) {
            for (auto& s : separators)
                s->release();
            spinUntil([&] { return model->jobs.running() == 0; });
            model.reset();
        }
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath("config/Fretvane.ini");
        s.dataFolder = dir.filePath("data");
        s.clock = std::make_shared<fv::test::ManualClock>();
        s.stemModels = stemModels ? stemModels : models;
        s.arguments = arguments;
        s.swapTrack = [this](vn_engine*, std::span<const int16_t> samples, double rate,
                             std::shared_ptr<const void>) {
            swaps.push_back({std::vector<int16_t>(samples.begin(), samples.end()), rate});
        };
        model = std::make_unique<AppModel>(persisting, s);
        drainEvents();
        swaps.clear();
    }

    // A separator loaded as the stem model, with these stems.
    std::shared_ptr<FakeSeparator> useModel(const QString& id, QStringList stems) {
        auto separator = std::make_shared<FakeSeparator>(id, std::move(stems));
        separators.push_back(separator);
        const QString file = "/models/" + id + ".pt";
        models->files = {file};
        models->models[file] = std::shared_ptr<const fv::StemSeparator>(separator);
        model->refreshStemModel();
        return separator;
    }

    std::shared_ptr<const TrackAudio> newTrack(std::vector<int16_t> samples = std::vector<int16_t>(2000,
                                                                                                   1000)) {
        auto t = std::make_shared<TrackAudio>();
        t->path = dir.filePath("song.wav");
        t->rate = 8000;
        t->hold(std::move(samples));
        return t;
    }

    // Waits for every worker and for what they handed back, a mix started by a separation's result too.
    // A model's separation on a busy machine takes tens of seconds.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(spinUntil([&] { return model->jobs.running() == 0; }, 120'000))
                << "the workers did not finish";
            drainEvents();
        }
    }

    static std::vector<int16_t> plain(std::span<const int16_t> samples) {
        return {samples.begin(), samples.end()};
    }

    static std::vector<int16_t> minus(std::span<const int16_t> track, int16_t stem, float factor) {
        std::vector<int16_t> out(track.size());
        for (size_t i = 0; i < track.size(); ++i) {
            const float v = std::round(static_cast<float>(track[i]) - static_cast<float>(stem) * factor);
            out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeStemModels> models = std::make_shared<FakeStemModels>();
    std::vector<std::shared_ptr<FakeSeparator>> separators;
    std::shared_ptr<FakeSeparator> centre;
    std::vector<Swap> swaps;
    std::unique_ptr<AppModel> model;
};

SeparationState working(double f) {
    return {SeparationState::Kind::working, f, {}};
}

TEST_F(AppModelStemsTest, SeparatesOnceThenOnlyRemixes) {
    AppModel& m = *model;
    auto sep = useModel("two", {"vocals", "drums"});
    const auto track = newTrack();
    m.trackDecoded(track, 0, {});
    EXPECT_TRUE(swaps.empty()) << "a new track plays plain, from its load";

    m.setStemLevel("vocals", StemLevel::off);
    EXPECT_EQ(m.separation().kind, SeparationState::Kind::working);
    EXPECT_TRUE(spinUntil([&] { return m.separation() == working(0.25); }));
    sep->release();
    settle();
    EXPECT_EQ(m.separation(), SeparationState{});
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_EQ(swaps[0].samples, minus(track->samples, 100, 1.0f));
    EXPECT_EQ(swaps[0].rate, 8000);
    EXPECT_EQ(m.trackStems.size(), 2u);

    // Another level: no separation, one mix.
    m.setStemLevel("drums", StemLevel::reduced);
    EXPECT_EQ(m.separation(), SeparationState{});
    settle();
    EXPECT_EQ(sep->calls(), 1);
    ASSERT_EQ(swaps.size(), 2u);
    EXPECT_EQ(swaps[1].samples, minus(minus(track->samples, 100, 1.0f), 200, 0.75f));

    // The same levels again do nothing.
    m.setStemLevel("drums", StemLevel::reduced);
    settle();
    EXPECT_EQ(swaps.size(), 2u);

    m.setStemLevel("vocals", StemLevel::full);
    settle();
    ASSERT_EQ(swaps.size(), 3u);
    EXPECT_EQ(swaps[2].samples, minus(track->samples, 200, 0.75f));

    // The last stem back to full: the plain track, at once, without a worker.
    m.setStemLevel("drums", StemLevel::full);
    EXPECT_EQ(m.jobs.running(), 0);
    ASSERT_EQ(swaps.size(), 4u);
    EXPECT_EQ(swaps[3].samples, plain(track->samples));
    EXPECT_TRUE(m.appliedStems.empty());
    EXPECT_TRUE(m.stemLevels().empty());
}

TEST_F(AppModelStemsTest, TheMixRoundsAndClampsSampleForSample) {
    AppModel& m = *model;
    auto sep = useModel("one", {"vocals"});
    const std::vector<int16_t> samples = {32000, -32000, 1000, -1000, 7, 0, 32767, -32768};
    const std::vector<int16_t> stem = {-2000, 2000, 2, -2, 1, -1, -1, 1};
    sep->make = [&](const QString&, const TrackAudio&) { return stem; };
    sep->release();
    m.trackDecoded(newTrack(samples), 0, {{"vocals", StemLevel::reduced}});
    settle();
    ASSERT_EQ(swaps.size(), 1u);
    // 33,500 and -33,500 clamp; 998.5 and -998.5 round away from zero; 6.25 and 0.75 round to nearest.
    EXPECT_EQ(swaps[0].samples, (std::vector<int16_t>{32767, -32768, 999, -999, 6, 1, 32767, -32768}));
}

TEST_F(AppModelStemsTest, AStemTheSeparatorDoesNotOfferIsKeptButNeverSeparatedOrMixed) {
    AppModel& m = *model; // the built-in separator: "lead" only
    m.trackDecoded(newTrack(), 0, {});
    m.setStemLevel("drums", StemLevel::off);
    settle();
    EXPECT_EQ(m.stemLevels().at("drums"), StemLevel::off);
    EXPECT_TRUE(m.stemsReduced());
    EXPECT_EQ(m.separation(), SeparationState{});
    EXPECT_TRUE(m.trackStems.empty());
    EXPECT_TRUE(swaps.empty());
}

TEST_F(AppModelStemsTest, LevelsChangedDuringASeparationAreMixedWhenItEnds) {
    AppModel& m = *model;
    auto sep = useModel("three", {"vocals", "guitar", "bass"});
    const auto track = newTrack();
    m.trackDecoded(track, 0, {{"vocals", StemLevel::off}});
    ASSERT_TRUE(spinUntil([&] { return sep->calls() == 1; }));
    m.setStemLevel("bass", StemLevel::reduced);
    m.setStemLevel("vocals", StemLevel::reduced);
    drainEvents();
    EXPECT_EQ(m.jobs.running(), 1) << "no second separation, no mix";
    EXPECT_TRUE(swaps.empty());
    sep->release();
    settle();
    EXPECT_EQ(sep->calls(), 1);
    ASSERT_EQ(swaps.size(), 1u);
    std::map<QString, StemLevel> both = {{"bass", StemLevel::reduced}, {"vocals", StemLevel::reduced}};
    EXPECT_EQ(m.appliedStems, both);
    EXPECT_EQ(swaps[0].samples, minus(minus(track->samples, 100, 0.75f), 300, 0.75f));
}

TEST_F(AppModelStemsTest, EveryStemBackToFullStopsTheSeparation) {
    AppModel& m = *model;
    auto sep = useModel("two", {"vocals", "guitar"});
    m.trackDecoded(newTrack(), 0, {});
    m.toggleLead(); // takes vocals and guitar out: one separation
    EXPECT_EQ(m.stemLevels(),
              (std::map<QString, StemLevel>{{"guitar", StemLevel::off}, {"vocals", StemLevel::off}}));
    ASSERT_TRUE(spinUntil([&] { return sep->calls() == 1; }));
    m.toggleLead(); // the menu's "Bring Back Vocals and Lead"
    EXPECT_TRUE(m.stemLevels().empty());
    EXPECT_EQ(m.separation(), SeparationState{});
    settle(); // the worker noticed the stop by itself: the gate stays shut
    EXPECT_EQ(m.separation(), SeparationState{});
    EXPECT_TRUE(m.trackStems.empty());
    EXPECT_TRUE(swaps.empty());

    // Turning a stem down again starts afresh.
    m.setStemLevel("guitar", StemLevel::reduced);
    EXPECT_EQ(m.separation().kind, SeparationState::Kind::working);
    sep->release();
    settle();
    EXPECT_EQ(sep->calls(), 2);
    EXPECT_EQ(swaps.size(), 1u);
}

TEST_F(AppModelStemsTest, Failures) {
    AppModel& m = *model;
    // A mono track with the built-in separator.
    std::vector<int16_t> mono(2 * 8000);
    for (size_t i = 0; i < mono.size(); i += 2)
        mono[i] = mono[i + 1] = static_cast<int16_t>((i * 37) % 2000 - 1000);
    m.trackDecoded(newTrack(mono), 0, {{"lead", StemLevel::off}, {"drums", StemLevel::reduced}});
    settle();
    EXPECT_EQ(m.separation(), (SeparationState{SeparationState::Kind::failed, 0, kMono}));
    EXPECT_TRUE(m.stemLevels().empty()) << "every stem back to full";
    EXPECT_TRUE(swaps.empty());

    // A model's own message.
    auto sep = useModel("broken", {"vocals"});
    sep->fail(SeparationError::model("The model ran out of memory."));
    sep->release();
    m.setStemLevel("vocals", StemLevel::off);
    settle();
    EXPECT_EQ(m.separation(),
              (SeparationState{SeparationState::Kind::failed, 0, "The model ran out of memory."}));
    EXPECT_TRUE(m.stemLevels().empty());

    // A failed separation goes back to idle when nothing is left to separate.
    m.setStemLevel("drums", StemLevel::off);
    EXPECT_EQ(m.separation(), SeparationState{});
}

TEST_F(AppModelStemsTest, TheCacheIsUsedOnlyWhenPersisting) {
    const auto track = newTrack();
    {
        QFile file(track->path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    const fv::StemCache cache(dir.filePath("data/Stems"));
    const QString key = fv::StemCache::key(*track, "cached");
    cache.save({{"vocals", std::vector<int16_t>(track->samples.size(), 40)}}, key);

    makeModel(false);
    auto sep = useModel("cached", {"vocals"});
    sep->release();
    model->trackDecoded(track, 0, {{"vocals", StemLevel::off}});
    settle();
    EXPECT_EQ(sep->calls(), 1) << "not persisting: separated, not read";
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_EQ(swaps[0].samples, minus(track->samples, 100, 1.0f));
    EXPECT_EQ(plain(cache.load(key, track->frames())->at("vocals").samples),
              std::vector<int16_t>(track->samples.size(), 40))
        << "and not written";

    makeModel(true);
    sep = useModel("cached", {"vocals"});
    model->trackDecoded(track, 0, {{"vocals", StemLevel::off}});
    settle();
    EXPECT_EQ(sep->calls(), 0) << "persisting: read from the cache";
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_EQ(swaps[0].samples, minus(track->samples, 40, 1.0f));

    // A separation of a persisting model is kept for the next time.
    auto other = useModel("fresh", {"vocals"});
    other->release();
    settle();
    EXPECT_EQ(other->calls(), 1);
    EXPECT_TRUE(cache.load(fv::StemCache::key(*track, "fresh"), track->frames()).has_value());
}

TEST_F(AppModelStemsTest, TheLeadToggle) {
    AppModel& m = *model;
    auto sep = useModel("four", {"vocals", "drums", "lead", "guitar"});
    EXPECT_EQ(m.leadStems(), QStringList({"vocals", "lead", "guitar"}));
    m.trackDecoded(newTrack(), 0, {});
    m.setStemLevel("lead", StemLevel::off);
    m.toggleLead(); // one lead stem down is enough to count as taken out
    EXPECT_TRUE(m.stemLevels().empty());
    m.setStemLevel("drums", StemLevel::reduced);
    m.toggleLead();
    EXPECT_EQ(m.stemLevels(), (std::map<QString, StemLevel>{{"drums", StemLevel::reduced},
                                                            {"guitar", StemLevel::off},
                                                            {"lead", StemLevel::off},
                                                            {"vocals", StemLevel::off}}));
}

TEST_F(AppModelStemsTest, ANewTrackDropsTheOldSeparation) {
    AppModel& m = *model;
    auto sep = useModel("one", {"vocals"});
    const auto first = newTrack();
    m.trackDecoded(first, 0, {{"vocals", StemLevel::off}});
    ASSERT_TRUE(spinUntil([&] { return m.separation() == working(0.25); }));
    const auto second = newTrack(std::vector<int16_t>(2000, -500));
    m.trackDecoded(second, 0, {});
    EXPECT_EQ(m.separation(), SeparationState{});
    sep->release();
    settle();
    EXPECT_EQ(m.separation(), SeparationState{});
    EXPECT_TRUE(m.trackStems.empty());
    EXPECT_TRUE(swaps.empty());
}

// Loading another track or unloading this one stops the separation itself, not only its result: the
// worker notices with its gate still shut.
TEST_F(AppModelStemsTest, ANewTrackOrNoTrackStopsTheRunningSeparation) {
    for (const bool unload : {false, true}) {
        SCOPED_TRACE(unload ? "unloaded" : "another track");
        makeModel(false);
        AppModel& m = *model;
        auto sep = useModel(unload ? "two" : "one", {"vocals"});
        m.trackDecoded(newTrack(), 0, {{"vocals", StemLevel::off}});
        ASSERT_TRUE(spinUntil([&] { return m.separation() == working(0.25); }));
        if (unload)
            m.trackForgotten();
        else
            m.trackDecoded(newTrack(std::vector<int16_t>(2000, -500)), 0, {});
        EXPECT_EQ(m.separation(), SeparationState{});
        settle();
        EXPECT_EQ(sep->calls(), 1);
        EXPECT_EQ(m.separation(), SeparationState{});
        EXPECT_TRUE(m.trackStems.empty());
        EXPECT_TRUE(swaps.empty());
    }
}

TEST_F(AppModelStemsTest, ASeparatorChangeMidSeparationKeepsOnlyTheNewStems) {
    AppModel& m = *model;
    auto old = useModel("old", {"vocals", "bass"});
    const auto track = newTrack();
    m.trackDecoded(track, 0, {{"vocals", StemLevel::off}});
    ASSERT_TRUE(spinUntil([&] { return old->calls() == 1; }));
    auto fresh = useModel("new", {"vocals"}); // forgetStems: the old run is cancelled, a new one starts
    EXPECT_EQ(m.separation().kind, SeparationState::Kind::working);
    ASSERT_TRUE(spinUntil([&] { return fresh->calls() == 1; }));
    old->release(); // it finishes as if it had not noticed the stop
    ASSERT_TRUE(spinUntil([&] { return m.jobs.running() == 1; }));
    drainEvents();
    EXPECT_EQ(m.separation().kind, SeparationState::Kind::working) << "the new run's state is left alone";
    EXPECT_TRUE(m.trackStems.empty());
    fresh->release();
    settle();
    EXPECT_EQ(m.separation(), SeparationState{});
    ASSERT_EQ(m.trackStems.size(), 1u);
    EXPECT_TRUE(m.trackStems.contains("vocals"));
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_EQ(swaps[0].samples, minus(track->samples, 100, 1.0f));
}

TEST_F(AppModelStemsTest, LoadingTheStemModel) {
    AppModel& m = *model;
    auto sep = useModel("demucs", {"vocals", "drums"});
    EXPECT_EQ(m.separator().get(), sep.get());
    EXPECT_EQ(m.stemModelName(), "demucs");
    sep->release();
    m.trackDecoded(newTrack(), 0, {{"drums", StemLevel::off}});
    settle();
    ASSERT_EQ(m.trackStems.size(), 2u);

    // The same first model: nothing changes, the stems stay.
    m.refreshStemModel();
    EXPECT_EQ(models->loads, 1);
    EXPECT_EQ(m.trackStems.size(), 2u);

    // A model that fails is not tried again while it stays first.
    models->files = {"/models/bad.pt"};
    models->models["/models/bad.pt"] = SeparationError::model("This model needs a newer Fretvane.");
    m.refreshStemModel();
    EXPECT_EQ(m.stemModel(), nullptr);
    EXPECT_EQ(m.stemModelError(), "This model needs a newer Fretvane.");
    EXPECT_EQ(m.separator()->id(), "centre-1");
    EXPECT_TRUE(m.trackStems.empty());
    m.refreshStemModel();
    EXPECT_EQ(models->loads, 2);

    // "--no-stem-model" in a model that does not persist: none, and the model unloads.
    models->files = {"/models/demucs.pt"};
    m.refreshStemModel();
    EXPECT_EQ(m.stemModel().get(), sep.get());
    makeModel(false, {"fretvane", "--no-stem-model"});
    model->stemModel = std::shared_ptr<const fv::StemSeparator>(sep);
    model->stemModelName = QString("demucs");
    model->refreshStemModel();
    EXPECT_EQ(model->stemModel(), nullptr);
    EXPECT_EQ(model->stemModelName(), std::nullopt);
    EXPECT_EQ(model->stemModelError(), std::nullopt);
}

#ifdef FV_STEM_RUNTIME_MODULE
// The real service: the model in the user's folder loads through the runtime module at start-up and
// splits the track; its drums (half the track) out leave the other half.
TEST_F(AppModelStemsTest, AnInstalledStemModelSplitsTheTrack) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath("data/Models")));
    ASSERT_TRUE(QFile::copy(FV_TEST_DATA "/stems/stacked4.pt", dir.filePath("data/Models/stacked4.pt")));
    makeModel(false, {},
              std::make_shared<fv::InstalledStemModels>(QStringList{dir.filePath("data/Models")},
                                                        QStringLiteral(FV_STEM_RUNTIME_MODULE)));
    AppModel& m = *model;
    ASSERT_NE(m.stemModel(), nullptr) << m.stemModelError().value_or("").toStdString();
    EXPECT_EQ(m.stemModelName(), "stacked4");
    EXPECT_EQ(m.separator()->stems(), QStringList({"vocals", "bass", "drums", "other", "lead"}));

    auto t = std::make_shared<TrackAudio>();
    t->path = dir.filePath("song.wav");
    t->rate = 44100;
    std::vector<int16_t> samples;
    for (int i = 0; i < 5000; ++i) {
        samples.push_back(static_cast<int16_t>(std::lround(8000 * std::sin(i * 0.05))));
        samples.push_back(static_cast<int16_t>(std::lround(6000 * std::sin(i * 0.03))));
    }
    t->hold(std::move(samples));
    m.trackDecoded(t, 0, {{"drums", StemLevel::off}});
    settle();
    EXPECT_EQ(m.separation(), SeparationState{});
    ASSERT_EQ(m.trackStems.size(), 5u);
    ASSERT_FALSE(swaps.empty());
    const std::vector<int16_t>& mix = swaps.back().samples;
    ASSERT_EQ(mix.size(), t->samples.size());
    for (size_t i = 0; i < mix.size(); ++i)
        ASSERT_LE(std::abs(mix[i] - 0.5 * t->samples[i]), 1.0) << i;
}
#endif

} // namespace
