// Recording and capturing the computer's audio on the model, on the simulated machine with a music folder
// of the test's own: the files and their names, what the engine is given, the errors, the file manager,
// and a finished capture turned into a named clip loaded as the backing track.
#include "FileSizeLimit.h"
#include "ModelTestSupport.h"
#include "ReadOnlyFolder.h"
#include "core/AppModel.h"
#include "track/Recordings.h"

#include "hal/SimBackend.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::AudioConfig;
using fv::ClipInfo;
using fv::EngineState;
using fv::PlayingTrack;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;
using vn::hal::SimBackend;

// Runs AppModel against the one engine all tests share, on simulated audio devices, with settings,
// data and music folders in a temporary directory. make() writes the settings, builds a model on a
// manual clock and a fake player, and waits for audio to run. The tests then toggle recording or
// capture, wait on the engine's own count of seconds, and check files, errors, clips and the
// loaded track. Because the engine outlives each model, closeModel() must stop its recorders and
// clear its track before another model is made.
constexpr double kRate = 48000;

// sharedEngine() is called first so that the engine is set up before its backend is asked for. The
// cast to a reference throws std::bad_cast if the backend is not the simulated one.
SimBackend& sim() {
    sharedEngine();
    return dynamic_cast<SimBackend&>(vn::hal::systemBackend());
}

// One second at 48 kHz is 48000 samples. At 220 or 330 Hz that is a whole number of cycles, so the
// end of the buffer meets its start without a jump.
std::vector<float> sine(double hz, double amplitude, double seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * double(i) / kRate));
    return out;
}

// The largest sample of a file as the track decoder reads it, 0…1.
double peakOf(const QString& path) {
    // A file that can't be decoded gives -1, which fails the peak checks below instead of passing
    // for silence.
    auto decoded = AppModel::decodeTrack(path, {});
    const auto* track = std::get_if<fv::DecodedTrack>(&decoded);
    if (!track) return -1;
    int peak = 0;
    for (int16_t s : track->samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak / 32767.0;
}

// Answers what the test sets, from any thread.
class FakePlayers final : public fv::NowPlayingService {
public:
    // Returns a copy made under the lock, so a test may change the answer while the model is
    // asking. Until answer() is called the result is empty, meaning nothing is playing.
    std::optional<PlayingTrack> current() override {
        std::lock_guard lock(mutex_);
        return answer_;
    }
    void answer(std::optional<PlayingTrack> track) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(track);
    }

private:
    std::mutex mutex_;
    std::optional<PlayingTrack> answer_;
};

class AppModelRecordingTest : public ::testing::Test {
protected:
    // The guitar input is a 220 Hz sine at 0.25, the peak expected of a dry recording. The
    // computer's audio starts as 480 zero samples, 10 ms of silence, until a test sets a tone.
    void SetUp() override {
        sim().setInput(SimBackend::kInterfaceUid, sine(220, 0.25, 1), 1, kRate);
        sim().setComputerAudio(std::vector<float>(480, 0.0f), 1, kRate);
    }
    // The devices belong to the shared backend, so they go back to silence for whatever test runs
    // next, after the model and engine have stopped using them.
    void TearDown() override {
        closeModel();
        sim().setInput(SimBackend::kInterfaceUid, std::vector<float>(480, 0.0f), 1, kRate);
        sim().setComputerAudio(std::vector<float>(480, 0.0f), 1, kRate);
        drainEvents();
    }

    // The model goes and the engine stops, its recorders and its track with it.
    void closeModel() {
        // The model goes first; alive, it could see the recorders stop and finish a capture or
        // report an error. Some tests call this in a loop and TearDown calls it again, so it has
        // to work with no model and a stopped engine.
        model.reset();
        vn_engine_record_stop(sharedEngine());
        vn_engine_capture_stop(sharedEngine());
        vn_engine_set_track(sharedEngine(), nullptr, 0, kRate);
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    QString settingsPath() const { return dir.filePath(QStringLiteral("config/Fretvane.ini")); }
    QString music() const { return dir.filePath(QStringLiteral("music")); }
    QString folder() const { return QDir(music()).filePath(QStringLiteral("Fretvane")); }

    // A model on the audio interface (in and out), so that the computer's audio, taken from the
    // speakers, can come in; started when `audio`.
    AppModel& make(bool audio, bool computerAudio = false) {
        {
            // The inner block makes sure that the settings are written and this store is gone
            // before the model opens the same file.
            fv::SettingsStore s(true, settingsPath());
            s.setData(QStringLiteral("audio.config"),
                      AudioConfig{QString::fromLatin1(SimBackend::kInterfaceUid), 0,
                                  QString::fromLatin1(SimBackend::kInterfaceUid), 0, 256, 0}
                          .toJson());
            s.setBool(QStringLiteral("setup.done"), audio);
            s.setBool(QStringLiteral("macaudio.enabled"), computerAudio);
            s.sync();
        }
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = settingsPath();
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = music();
        s.clock = clock;
        s.nowPlaying = players;
        // Decodes as usual but counts the calls for each path, so that a test can tell one load of
        // a file from two.
        s.decodeTrack = [this](const QString& path, const std::function<bool()>& stop) {
            ++decodes[path];
            return AppModel::decodeTrack(path, stop);
        };
        // The new model is built before the assignment destroys an old one, and both would use the
        // same engine. A test that makes a second model calls closeModel() first.
        model = std::make_unique<AppModel>(true, s);
        if (audio) {
            // An EXPECT, since GoogleTest's fatal assertions return without a value and can't
            // stand in a function that returns a reference.
            EXPECT_TRUE(spinUntil([&] { return model->state() == EngineState::running(); }))
                << model->state().message().toStdString();
        }
        model->recordingsReveal.select = [this](const QString& file) {
            selected << file;
            return fileManagerAnswers;
        };
        model->recordingsReveal.open = [this](const QString& f) { opened << f; };
        return *model;
    }

    // Gives the text the model puts in file names, from the same manual clock. It stays the same
    // until a test advances the clock, so it may be worked out after the recording has begun.
    QString stamp() const {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(clock->date().time_since_epoch()).count();
        return fv::Recordings::stamp(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()));
    }
    QString inFolder(const QString& name) const { return QDir(folder()).filePath(name); }
    // The folder's file names, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const QString& name : QDir(folder()).entryList(QDir::Files))
            names.push_back(name.toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Waits for audio the engine has counted, not for time on the wall, so a slow machine only
    // takes longer.
    static bool recorded(double seconds) {
        return spinUntil([&] { return vn_engine_record_seconds(sharedEngine()) >= seconds; });
    }
    static bool captured(double seconds) {
        return spinUntil([&] { return vn_engine_capture_seconds(sharedEngine()) >= seconds; });
    }
    // A failed ASSERT here returns from this helper only; the calling test goes on to its own
    // checks.
    static void loaded(AppModel& m) {
        ASSERT_TRUE(spinUntil([&] { return !m.trackLoading(); }));
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::shared_ptr<FakePlayers> players = std::make_shared<FakePlayers>();
    std::unique_ptr<AppModel> model;
    QStringList selected, opened;
    bool fileManagerAnswers = true;
    std::map<QString, int> decodes;
};

// ---- Recording ----

TEST_F(AppModelRecordingTest, ARecordingWritesWhatIsHeardAndTheDryInstrumentOnlyWhenAsked) {
    for (const bool di : {true, false}) {
        SCOPED_TRACE(di ? "with DI" : "without DI");
        AppModel& m = make(true);
        m.recordDI = di;
        m.toggleRecording();
        ASSERT_EQ(m.recordError(), std::nullopt);
        ASSERT_TRUE(m.transport.recording());
        const QString main = inFolder(QStringLiteral("Fretvane ") + stamp() + QStringLiteral(".wav"));
        const QString dry = inFolder(QStringLiteral("Fretvane ") + stamp() + QStringLiteral(" DI.wav"));
        EXPECT_EQ(m.lastRecording(), main);
        ASSERT_TRUE(recorded(0.5));
        m.toggleRecording();
        EXPECT_FALSE(m.transport.recording());
        EXPECT_FALSE(vn_engine_is_recording(sharedEngine()));
        EXPECT_EQ(m.lastRecording(), main);

        // The dry file is the guitar input as it came in; the main file is the rig's output.
        const std::string mainName = QFileInfo(main).fileName().toStdString();
        const std::string dryName = QFileInfo(dry).fileName().toStdString();
        const std::vector<std::string> expected =
            di ? std::vector<std::string>{dryName, mainName} : std::vector<std::string>{mainName};
        EXPECT_EQ(files(), expected);
        EXPECT_GT(peakOf(main), 0.01);
        // The dry file must have the peak of the simulated input, 0.25. The main file has been
        // through the rig, so only a sign of sound is asked of it.
        if (di) {
            EXPECT_NEAR(peakOf(dry), 0.25, 0.02);
        }

        m.revealRecordings();
        EXPECT_EQ(selected, QStringList{main});
        EXPECT_TRUE(opened.isEmpty());
        // Without the file, or without a file manager that answers, the folder opens instead.
        fileManagerAnswers = false;
        // The file is still tried first, which makes two entries in selected, and the refusal then
        // opens the folder. Once the file is removed below, select() is not called at all:
        // selected stays at 2 while opened grows to 2.
        m.revealRecordings();
        EXPECT_EQ(opened, QStringList{folder()});
        fileManagerAnswers = true;
        QFile::remove(main);
        m.revealRecordings();
        EXPECT_EQ(selected.size(), 2);
        EXPECT_EQ(opened, QStringList({folder(), folder()}));

        // The clock doesn't move between the rounds, so the second would find the same names taken
        // and get " (2)" in its own.
        for (const std::string& f : files())
            QFile::remove(inFolder(QString::fromStdString(f)));
        selected.clear();
        opened.clear();
        closeModel();
    }
}

TEST_F(AppModelRecordingTest, TwoRecordingsInOneSecondKeepTwoPairsOfFiles) {
    AppModel& m = make(true);
    for (int i = 0; i < 2; ++i) {
        m.toggleRecording();
        ASSERT_TRUE(recorded(0.1));
        m.toggleRecording();
    }
    // Both recordings carry the same stamp, so the second pair gets " (2)", with DI after the
    // number. The order below is by character code: a space comes before a full stop, and "("
    // before "D".
    const std::string s = stamp().toStdString();
    EXPECT_EQ(files(),
              (std::vector<std::string>{"Fretvane " + s + " (2) DI.wav", "Fretvane " + s + " (2).wav",
                                        "Fretvane " + s + " DI.wav", "Fretvane " + s + ".wav"}));
    EXPECT_EQ(m.lastRecording(), inFolder(QString::fromStdString("Fretvane " + s + " (2).wav")));
    for (const std::string& f : files())
        EXPECT_GT(peakOf(inFolder(QString::fromStdString(f))), 0.01) << f;
}

TEST_F(AppModelRecordingTest, ARefusedStartChangesNothingButTheError) {
    // Audio stopped: the folder is made all the same, and the engine's reason shows.
    AppModel& m = make(false);
    m.toggleRecording();
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_EQ(m.recordError(), std::optional(QStringLiteral("Start audio before recording.")));
    EXPECT_EQ(m.lastRecording(), std::nullopt);
    EXPECT_FALSE(m.transport.recording());
    EXPECT_TRUE(files().empty());

    // A music folder nobody may write into: the folder itself can't be made.
    QDir().rmdir(folder());
    // Removing the folder above works because the refused start left it empty. The music folder
    // itself remains, made together with it, so what fails now is creating the folder inside it.
    fixtures::ReadOnlyFolder locked(music());
    m.toggleRecording();
    EXPECT_EQ(m.recordError(), std::optional(QStringLiteral("Couldn't create ") + folder()));
    EXPECT_EQ(m.lastRecording(), std::nullopt);
    EXPECT_FALSE(m.transport.recording());
    m.revealRecordings();
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(opened, QStringList{folder()});
}

TEST_F(AppModelRecordingTest, ARecordingTheEngineStopsOnAFailedWriteSaysWhy) {
    AppModel& m = make(true);
    m.recordDI = false;
    // The limit is 65536 bytes. Mono 16-bit samples at 48 kHz would reach it in under 0.7 s, wider
    // ones or more channels sooner. The optional lets the test lift the limit halfway, before the
    // next recording.
    std::optional<fixtures::FileSizeLimit> full(std::in_place, 64 * 1024);
    ASSERT_TRUE(full->ok);
    m.toggleRecording();
    ASSERT_TRUE(m.transport.recording());
    // Nobody toggles here: the model has to notice by itself that the engine stopped.
    ASSERT_TRUE(spinUntil([&] { return !m.transport.recording(); }));
    full.reset();
    ASSERT_TRUE(m.recordError().has_value());
    EXPECT_TRUE(m.recordError()->startsWith(QStringLiteral("Couldn't write ") + *m.lastRecording() + ": "))
        << m.recordError()->toStdString();
    // The next start clears it.
    m.toggleRecording();
    EXPECT_EQ(m.recordError(), std::nullopt);
    m.toggleRecording();
}

// ---- Capturing the computer's audio ----

TEST_F(AppModelRecordingTest, ACaptureOfSilenceIsRemoved) {
    AppModel& m = make(true, true);
    ASSERT_EQ(m.status().systemAudio, 1);
    m.toggleCapture();
    ASSERT_TRUE(m.transport.capturing());
    const QString file = inFolder("Captured " + stamp() + ".wav");
    EXPECT_TRUE(QFileInfo::exists(file));
    // The condition is never true, so this is a plain wait that lets some silence be captured
    // before the stop.
    spinUntil([] { return false; }, 300);
    m.toggleCapture();
    EXPECT_FALSE(m.transport.capturing());
    // The file exists from the moment the capture starts, so a capture with nothing in it has to
    // be deleted, not just left out of the clips.
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(m.trackError(), std::optional(QStringLiteral("Nothing was playing to capture")));
    EXPECT_TRUE(m.clips().empty());
    EXPECT_EQ(m.trackPath(), std::nullopt);
}

TEST_F(AppModelRecordingTest, ACaptureIsNamedAfterTheSongPlayingWhenItBegan) {
    AppModel& m = make(true, true);
    sim().setComputerAudio(sine(330, 0.2, 1), 1, kRate);
    m.toggleCapture();
    ASSERT_TRUE(m.transport.capturing());
    // The first poll asks at once; nothing is playing yet.
    ASSERT_TRUE(spinUntil([&] { return !m.captureAsking && m.captureAsked != fv::kDistantPast; }));
    EXPECT_EQ(m.captureTrack(), std::nullopt);
    // Two seconds in, a player reports "Song" at 83.5 s: it began 2 s earlier.
    ASSERT_TRUE(captured(2.0));
    players->answer(PlayingTrack{"Song", "Artist", 83.5, "Player"});
    // The model's next question to the player is due by the manual clock, so without this step it
    // would not ask again, however long the test waited.
    clock->advance(1s);
    ASSERT_TRUE(spinUntil([&] { return m.captureTrack().has_value(); }));
    // The song's position moved back by what had been captured when the player answered: 2 s and the
    // moment until the next tick.
    const double latest = 83.5 - vn_engine_capture_seconds(sharedEngine());
    const double position = m.captureTrack()->position;
    EXPECT_LE(position, 81.5 + 1e-9);
    EXPECT_GE(position, latest - 1e-9);
    // "Song - 01:21" when the answer came within half a second, as it does on an idle machine.
    const QString name = "Song - " + PlayingTrack::clock(position);
    // Asked for while capturing, when the name is still free. It is built from the measured
    // position, since a late answer could push that below 81 and turn 01:21 into 01:20.
    const QString stem = fv::ClipStore::fileName("Song", position, folder());
    m.toggleCapture();

    const QString clip = inFolder(stem + ".wav");
    // The clip's name keeps the colon of the time, while the file name has a full stop in its
    // place. The track loaded at the end shows the clip's name, not the file's.
    EXPECT_EQ(stem, QString(name).replace(':', '.'));
    EXPECT_EQ(files(), std::vector<std::string>{(stem + ".wav").toStdString()});
    ASSERT_EQ(m.clips().count(clip), 1u);
    const ClipInfo& record = m.clips().at(clip);
    EXPECT_EQ(record.name, name);
    EXPECT_EQ(record.song, "Song");
    EXPECT_EQ(record.artist, "Artist");
    EXPECT_EQ(record.player, "Player");
    EXPECT_EQ(record.position, position);
    ASSERT_TRUE(record.captured.has_value());
    EXPECT_LE(std::abs(record.captured->secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_EQ(m.captureTrack(), std::nullopt);
    EXPECT_EQ(m.capturePlaying(), std::nullopt);
    // Saved, and loaded paused as the backing track.
    EXPECT_EQ(m.clipStore.load(false).clips, m.clips());
    loaded(m);
    EXPECT_EQ(m.trackPath(), clip);
    EXPECT_EQ(m.trackName(), name);
    EXPECT_FALSE(m.transport.trackPlaying());
    EXPECT_NEAR(peakOf(clip), 0.2, 0.01);
}

TEST_F(AppModelRecordingTest, AFinishedCaptureTakesAFreeNameOrKeepsItsFirstOne) {
    struct Case {
        const char* what;
        std::optional<PlayingTrack> track;
        bool nameTaken;
        QString file; // "" for the capture's first name
    };
    // 81.5 s is one minute and 21 seconds with the fraction dropped, hence 01.21. That file exists
    // already in the first case, so the clip becomes "(2)"; with no track the capture keeps the
    // name it was started under.
    const Case cases[] = {
        {"named", PlayingTrack{"Song", "", 81.5, "Player"}, true, "Song - 01.21 (2).wav"},
        {"no player", std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppModel& m = make(true, true);
        QDir().mkpath(folder());
        if (c.nameTaken) QFile(inFolder("Song - 01.21.wav")).open(QIODevice::WriteOnly);
        sim().setComputerAudio(sine(330, 0.2, 1), 1, kRate);
        // Values unlike the defaults, so the checks after loading prove that a new track resets
        // speed and pitch.
        m.transport.trackSpeed = 0.5f;
        m.transport.trackPitch = 3;
        m.toggleCapture();
        const QString first = *m.captureURL;
        EXPECT_EQ(first, inFolder("Captured " + stamp() + ".wav"));
        // Set directly, in place of an answer from the player, so the position is exact and the
        // file name can be written out in the table.
        m.captureTrack = c.track;
        ASSERT_TRUE(captured(0.3));
        m.toggleCapture();
        const QString clip = c.file.isEmpty() ? first : inFolder(c.file);
        EXPECT_TRUE(QFileInfo::exists(clip));
        ASSERT_EQ(m.clips().count(clip), 1u);
        if (!c.track) {
            // Only the capture time is copied into an otherwise default record. Equality then
            // shows that no name, song, artist, player or position was made up.
            ClipInfo only;
            only.captured = m.clips().at(clip).captured;
            EXPECT_TRUE(only.captured.has_value());
            EXPECT_EQ(m.clips().at(clip), only);
        }
        loaded(m);
        EXPECT_EQ(m.trackPath(), clip);
        EXPECT_EQ(m.transport.trackSpeed(), 1.0f);
        EXPECT_EQ(m.transport.trackPitch(), 0);
        EXPECT_FALSE(m.transport.trackPlaying());
        for (const std::string& f : files())
            QFile::remove(inFolder(QString::fromStdString(f)));
        closeModel();
    }
}

TEST_F(AppModelRecordingTest, AToggleAndAPollThatSeeTheEngineStopFinishTheCaptureOnce) {
    AppModel& m = make(true, true);
    sim().setComputerAudio(sine(330, 0.2, 1), 1, kRate);
    m.toggleCapture();
    ASSERT_TRUE(captured(0.3));
    const QString file = *m.captureURL;
    // Finishing adds a clip and loads it, so a second finish would show as another change of the
    // clips or another decode of the file.
    int clipChanges = 0;
    auto watch = m.clips.subscribe([&] { ++clipChanges; });
    vn_engine_capture_stop(sharedEngine()); // the engine stops first, then the toggle and the poll come
    // The engine has already stopped while the model still thinks it is capturing. This toggle
    // must finish that capture rather than start a new one, and the poll after it must find
    // nothing left to do.
    m.toggleCapture();
    m.pollTransport();
    loaded(m);
    EXPECT_EQ(clipChanges, 1);
    EXPECT_EQ(decodes[file], 1);
    EXPECT_EQ(m.trackError(), std::nullopt);
    EXPECT_FALSE(m.transport.capturing());
    EXPECT_FALSE(vn_engine_is_capturing(sharedEngine()));
}

TEST_F(AppModelRecordingTest, ACaptureWithoutComputerAudioShowsTheEnginesReason) {
    // Audio runs but computer audio is off in the settings, so the refusal comes from that alone.
    // It must leave no capture path and no file behind.
    AppModel& m = make(true, false);
    m.toggleCapture();
    EXPECT_EQ(m.trackError(), std::optional(QStringLiteral("Turn on computer audio before capturing.")));
    EXPECT_FALSE(m.transport.capturing());
    EXPECT_EQ(m.captureURL, std::nullopt);
    EXPECT_TRUE(files().empty());
}

TEST_F(AppModelRecordingTest, ACaptureTheEngineStopsOnAFailedWriteIsFinishedAndSaysWhy) {
    AppModel& m = make(true, true);
    sim().setComputerAudio(sine(330, 0.2, 1), 1, kRate);
    std::optional<fixtures::FileSizeLimit> full(std::in_place, 64 * 1024);
    ASSERT_TRUE(full->ok);
    m.toggleCapture();
    const QString file = *m.captureURL;
    // As with a recording, the model finds out for itself that the engine stopped. Here it also
    // has to finish the capture, as a toggle would.
    ASSERT_TRUE(spinUntil([&] { return !m.transport.capturing(); }));
    full.reset();
    ASSERT_TRUE(m.trackError().has_value());
    EXPECT_TRUE(m.trackError()->startsWith(QStringLiteral("Couldn't write ") + file + ": "))
        << m.trackError()->toStdString();
    // What reached the disk is kept as a clip.
    EXPECT_EQ(m.clips().count(file), 1u);
    loaded(m);
    EXPECT_EQ(m.trackPath(), file);
    // Checked again after loading: the backing track loads without trouble, and that must not wipe
    // the message about the failed write.
    EXPECT_TRUE(m.trackError().has_value());
}

} // namespace
