// A twenty-minute track, made by the test (at 8 kHz, so that it is quick to make): the trim editor that
// opens on it draws and plays the loaded track's own samples, with no second decoding and no copy, and
// gives it back without decoding it again; and a stem model's run on it keeps to its bound: the track, the
// stems written into the cache as they come and a few chunks, never a copy of the track for every stem.
#include "AudioFixtures.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "stems/InstalledStemModels.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

using fv::AppModel;
using fv::test::sharedEngine;
using fv::test::spinUntil;

constexpr int kRate = 8000;
constexpr double kSeconds = 1200;
// The decoded samples: 16-bit stereo.
constexpr int64_t kBytes = int64_t(4) * kRate * 1200;
constexpr int64_t kMB = int64_t(1) << 20;
// Long work on a busy machine: waits end on what they wait for, or after this.
constexpr int kDeadlineMs = 600000;

// Bytes the heap holds now, its mapped blocks included.
int64_t heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<int64_t>(m.uordblks + m.hblkhd);
}

class LongTrackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        // A chord of three tones moving every second, different on the left and the right.
        ASSERT_TRUE(
            fixtures::writeAudio(track(), {"wav", "pcm_s16le", kRate, 2, kSeconds}, [](long f, int c) {
                const double t = double(f) / kRate;
                const double step = std::floor(t);
                return float(0.2 * std::sin(2 * M_PI * (220 + 20 * std::fmod(step, 7)) * t) +
                             0.1 * std::sin(2 * M_PI * (330 + 110 * c) * t));
            }));
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static QString track() { return folder->filePath(QStringLiteral("twenty minutes.wav")); }

    void TearDown() override {
        model.reset();
        vn_engine_set_track(sharedEngine(), nullptr, 0, kRate);
        fv::test::drainEvents();
    }

    AppModel& make(std::shared_ptr<fv::StemModels> stemModels = nullptr) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("music"));
        s.clock = std::make_shared<fv::test::ManualClock>();
        s.stemModels = std::move(stemModels);
        auto counted = decodes;
        s.decodeTrack = [counted](const QString& path, const std::function<bool()>& stop) {
            ++*counted;
            return AppModel::decodeTrack(path, stop);
        };
        model = std::make_unique<AppModel>(true, s);
        return *model;
    }

    void load(AppModel& m) {
        m.loadTrack(track(), 1.0f, 0, {}, false);
        ASSERT_TRUE(spinUntil([&] { return !m.trackLoading(); }, kDeadlineMs));
        ASSERT_TRUE(m.trackAudio);
        ASSERT_EQ(m.trackAudio->frames(), int64_t(kRate * kSeconds));
    }

    static inline QTemporaryDir* folder = nullptr;
    QTemporaryDir dir;
    std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<AppModel> model;
};

TEST_F(LongTrackTest, TheTrimEditorOpensOnTheLoadedSamplesWithoutASecondCopy) {
    AppModel& m = make();
    load(m);
    ASSERT_EQ(*decodes, 1);
    const int64_t before = heapBytes();

    std::optional<AppModel::TrimReading> read;
    m.readTrackForTrim([&](const AppModel::TrimReading& r) { read = r; });
    ASSERT_TRUE(spinUntil([&] { return read.has_value(); }, kDeadlineMs))
        << "waited for the editor's reading";
    ASSERT_TRUE(read->shape) << read->problem.toStdString();
    EXPECT_NEAR(read->shape->duration, kSeconds, 1e-6);
    EXPECT_EQ(*decodes, 1) << "the editor decoded the file a second time";
    EXPECT_LT(heapBytes() - before, kBytes / 10) << "a copy of the samples, in the editor or the engine";
    vn_track_status status{};
    vn_engine_track_status(sharedEngine(), &status);
    EXPECT_NEAR(status.duration, kSeconds, 1e-6) << "the engine holds the whole file for the editor";

    // Closing hands the track back through a load of the unchanged file, which takes the same samples.
    const auto file = m.trackAudio->file;
    m.handTrackBack(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !m.trackLoading(); }, kDeadlineMs));
    ASSERT_TRUE(m.trackAudio);
    EXPECT_EQ(m.trackAudio->file, file);
    EXPECT_EQ(*decodes, 1) << "the unchanged file was decoded again";
}

#ifdef FV_STEM_RUNTIME_MODULE
TEST_F(LongTrackTest, AStemModelSplitsItWithinItsMemoryBound) {
    const QString models = dir.filePath(QStringLiteral("data/Models"));
    ASSERT_TRUE(QDir().mkpath(models));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FV_TEST_DATA "/stems/stacked8k.pt"), models + "/stacked8k.pt"));
    AppModel& m = make(std::make_shared<fv::InstalledStemModels>(QStringList{models},
                                                                 QStringLiteral(FV_STEM_RUNTIME_MODULE)));
    ASSERT_NE(m.stemModel(), nullptr) << m.stemModelError().value_or(QString()).toStdString();
    load(m);

    const int64_t before = heapBytes();
    int64_t peak = before;
    m.setStemLevel(QStringLiteral("vocals"), fv::StemLevel::off);
    ASSERT_EQ(m.separation().kind, fv::SeparationState::Kind::working);
    ASSERT_TRUE(spinUntil(
        [&] {
            peak = std::max(peak, heapBytes());
            return m.separation().kind != fv::SeparationState::Kind::working && m.jobs.running() == 0;
        },
        kDeadlineMs))
        << "waited for the separation and its mix";
    fv::test::drainEvents();
    ASSERT_EQ(m.separation().kind, fv::SeparationState::Kind::idle) << m.separation().message.toStdString();

    // The lead is made from the track without its vocals, a copy of the track in and one out; everything
    // else is a few chunks. Each stem held whole in memory would be five times the track.
    EXPECT_LE(peak - before, 2 * kBytes + 32 * kMB)
        << "peak " << (peak - before) / kMB << " MB over the track";
    ASSERT_EQ(m.trackStems.size(), 5u);
    for (const auto& [name, stem] : m.trackStems)
        EXPECT_EQ(int64_t(stem.samples.size()) * 2, kBytes) << name.toStdString();
    const QStringList entries =
        QDir(dir.filePath(QStringLiteral("data/Stems"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(entries.size(), 1) << "the stems went into the cache";
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("data/Stems/")) + entries[0]).entryList(QDir::Files).size(),
              5);
}
#endif

} // namespace
