// The snapshot's rules: the number readers every flag goes through, value flags that stand last or do
// not read, the content cases tried before the window's content (stand-ins here, as their screens come
// later) with a case whose file does not read falling through, and what writing says when it fails.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "sheetpage/ScrollControls.h"
#include "window/LaunchState.h"
#include "window/Snapshot.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using fv::AppModel;
namespace Snapshot = fv::Snapshot;
namespace LaunchState = fv::LaunchState;

// Each row gives one text and what both readers must make of it, with nullopt for a text that does
// not read. The readers differ on purpose: "2.5" is a decimal but no whole number.
TEST(FlagValues, WholeNumbersAndDecimals) {
    struct Case {
        const char* text;
        std::optional<int> whole;
        std::optional<double> decimal;
    };
    // The rows pin down a strict reading: one sign at most, no spaces at either end, nothing after
    // the number and no comma as the decimal point. "99999999999" is too large for a 32-bit int,
    // so it must give no whole number rather than a wrapped one, while it still reads as a
    // decimal. "inf" reads as a decimal but "nan" does not.
    const Case cases[] = {
        {"3", 3, 3.0},
        {"-12", -12, -12.0},
        {"+7", 7, 7.0},
        {"0", 0, 0.0},
        {"2.5", std::nullopt, 2.5},
        {".5", std::nullopt, 0.5},
        {"-1e2", std::nullopt, -100.0},
        {"inf", std::nullopt, std::numeric_limits<double>::infinity()},
        {"nan", std::nullopt, std::nullopt},
        {" 3", std::nullopt, std::nullopt},
        {"3 ", std::nullopt, std::nullopt},
        {"+-3", std::nullopt, std::nullopt},
        {"--3", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"3x", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"٣", std::nullopt, std::nullopt}, // an Arabic-Indic three
        {"99999999999", std::nullopt, 99999999999.0},
    };
    for (const Case& c : cases) {
        // The row with the Arabic-Indic digit holds two UTF-8 bytes; read as Latin-1 they would
        // become two other characters and the row would test something else.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(LaunchState::wholeNumber(text), c.whole) << c.text;
        EXPECT_EQ(LaunchState::decimal(text), c.decimal) << c.text;
    }
}

// A stand-in panel of a fixed size in one colour.
class StandIn : public QWidget {
public:
    StandIn(QSize size, QColor colour) : size_(size), colour_(colour) {}
    // The image sizes expected of a panel are this hint doubled: 300 x 200 gives 600 x 400.
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QSize size_;
    QColor colour_;
};

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        writeFile("beat.wav", "beat");
        writeFile("silence.wav", "silence");
        writeFile("audio.wav", "audio");
    }
    // Models made in one test share the settings file and folders under dir, but each has its own
    // clock and its own state in memory. The tests hold them as locals, so they are gone before
    // the fixture removes the folder.
    std::unique_ptr<AppModel> freshModel() {
        fv::AppServices s;
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<fv::test::ManualClock>();
        return std::make_unique<AppModel>(false, s);
    }
    // A failed open is recorded and leaves this helper, but the calling test goes on. The file is
    // closed when f goes out of scope, so its text is on disk before anything reads it.
    void writeFile(const char* name, const char* text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Builds the path without checking that it exists, so it also serves for missing files and for
    // pictures still to be written.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The file "decodes" when it exists; chords are "found" when it holds "beat".
    static std::optional<QByteArray> decode(const QStringList& args, const char* flag) {
        // A flag without a value and a file that does not open both give nullopt, so a caller that
        // must tell them apart checks the flag's value first, as the chord review and the trim
        // editor do.
        const std::optional<QString> file = LaunchState::value(args, QString::fromLatin1(flag));
        if (!file) return std::nullopt;
        QFile f(*file);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll();
    }
    // Stand-ins for the four cases, each in its own size and colour, failing as the real ones do.
    static std::vector<Snapshot::ContentCase> standIns() {
        using Panel = std::unique_ptr<QWidget>;
        // The order of this list is the order of precedence that the tests expect, so moving an
        // entry changes which panel wins when several are asked for.
        return {
            {"track tools",
             [](AppModel&, const QStringList& args, QString&) -> Panel {
                 if (!LaunchState::has(args, QStringLiteral("--track-tools"))) return nullptr;
                 return std::make_unique<StandIn>(QSize(300, 200), Qt::red);
             }},
            {"chord review",
             [](AppModel&, const QStringList& args, QString& failure) -> Panel {
                 // Returning null with no failure text means the panel was not asked for.
                 // Returning null with a text, as below, means it was asked for and could not be
                 // made.
                 if (!LaunchState::value(args, QStringLiteral("--chord-review"))) return nullptr;
                 const std::optional<QByteArray> audio = decode(args, "--chord-review");
                 if (!audio || *audio != "beat") {
                     failure = audio ? QStringLiteral("no chords") : QStringLiteral("no audio");
                     return nullptr;
                 }
                 return std::make_unique<StandIn>(QSize(320, 240), Qt::green);
             }},
            {"trim editor",
             [](AppModel&, const QStringList& args, QString& failure) -> Panel {
                 if (!LaunchState::value(args, QStringLiteral("--trim"))) return nullptr;
                 // Any file that opens will do here, whatever it holds, unlike in the chord
                 // review.
                 if (!decode(args, "--trim")) {
                     failure = QStringLiteral("no audio");
                     return nullptr;
                 }
                 return std::make_unique<StandIn>(QSize(400, 100), Qt::blue);
             }},
            {"chord picker",
             [](AppModel&, const QStringList& args, QString&) -> Panel {
                 if (!LaunchState::has(args, QStringLiteral("--chord-picker"))) return nullptr;
                 return std::make_unique<StandIn>(QSize(200, 150), Qt::yellow);
             }},
        };
    }

    QTemporaryDir dir;
};

// Flags are given in a different order from the cases in several rows, to show that the list
// decides and not the command line: "--chord-picker --trim audio.wav" must give the blue trim
// editor, 400 x 100 doubled to 800 x 200.
TEST_F(SnapshotTest, CasesAreTriedInOrderAndFallThroughToTheWindow) {
    struct Case {
        QStringList flags;
        QSize size;   // in pixels, at scale 2; 0 x 0 when nothing is drawn
        QColor first; // the top-left pixel; invalid for the window's content
        QString failure = {};
    };
    // SetUp does not write this file, so decoding it fails.
    const QString missing = path("missing.wav");
    // The window's content is 1280 x 956 at scale 2, and "--chords" makes it 352 pixels taller.
    // With the chord picker drawn instead, the same flag leaves the picture at the panel's own 400
    // x 300.
    const Case cases[] = {
        {{}, {2560, 1912}, {}},
        {{"--chord-picker"}, {400, 300}, Qt::yellow},
        {{"--chord-picker", "--trim", path("audio.wav")}, {800, 200}, Qt::blue},
        {{"--trim", path("audio.wav"), "--chord-review", path("beat.wav")}, {640, 480}, Qt::green},
        {{"--chord-review", path("beat.wav"), "--track-tools"}, {600, 400}, Qt::red},
        // A file that does not decode, or holds no chords, hands over to the next case...
        {{"--chord-review", path("silence.wav"), "--chord-picker"}, {400, 300}, Qt::yellow},
        {{"--trim", missing, "--chord-picker"}, {400, 300}, Qt::yellow},
        // ...and when no case draws, nothing is: the window is no stand-in for a panel that was asked for.
        {{"--chord-review", missing, "--trim", missing}, {0, 0}, {}, "can't draw the chord review: no audio"},
        {{"--trim", missing}, {0, 0}, {}, "can't draw the trim editor: no audio"},
        {{"--chord-review", path("silence.wav")}, {0, 0}, {}, "can't draw the chord review: no chords"},
        // A value flag that stands last has no value.
        {{"--chord-picker", "--trim"}, {400, 300}, Qt::yellow},
        {{"--trim"}, {2560, 1912}, {}},
        {{"--chords", "C,G,Am", "--chord-picker"}, {400, 300}, Qt::yellow},
        {{"--chords", "C,G,Am"}, {2560, 2264}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.join(QLatin1Char(' ')).toStdString());
        // A new model for each row keeps chords loaded by one row out of the count checked in the
        // next.
        std::unique_ptr<AppModel> model = freshModel();
        QString failure;
        const QImage image =
            Snapshot::render(*model, QStringList{"fretvane"} + c.flags, standIns(), &failure);
        // A null QImage has the size 0 x 0, which is how the rows that draw nothing are matched.
        EXPECT_EQ(image.size(), c.size);
        // The message joins the case's name with its own text: "trim editor" and "no audio" give
        // "can't draw the trim editor: no audio". When two cases fail, the first one's message
        // stands; when a later case draws, the message must be empty even though an earlier one
        // had failed.
        EXPECT_EQ(failure, c.failure);
        if (c.first.isValid()) {
            EXPECT_EQ(image.pixelColor(0, 0), c.first);
        }
        // The model's flags act for every kind of picture.
        EXPECT_EQ(model->chordBook.chords().size(), c.flags.contains("--chords") ? 3u : 0u);
    }

    // A panel leaves the window's page as it was: the page flags belong to the window's content.
    std::unique_ptr<AppModel> model = freshModel();
    // The picker is drawn here, so "--all-pedals" and "--advanced" must have no effect on the
    // model.
    Snapshot::render(*model, {"fretvane", "--chord-picker", "--all-pedals", "--advanced"}, standIns());
    EXPECT_FALSE(model->showsAllPedals());
    EXPECT_FALSE(model->advanced());
}

TEST_F(SnapshotTest, ScreensStillToComeNeverBreakThePicture) {
    const std::vector<Snapshot::ContentCase>& cases = Snapshot::contentCases();
    std::vector<std::string> names;
    for (const Snapshot::ContentCase& c : cases)
        names.push_back(c.name);
    // The order is checked along with the names, because the flags below are matched to the cases
    // by index.
    EXPECT_EQ(names,
              (std::vector<std::string>{"track tools", "chord review", "trim editor", "chord picker"}));

    // A case whose screen is not built yet is passed over: the window's content is drawn.
    const QStringList flags[] = {{"--track-tools"},
                                 {"--chord-review", path("beat.wav")},
                                 {"--trim", path("audio.wav")},
                                 {"--chord-picker"}};
    // This has to stop the test on a mismatch, since the loop uses the index of a case to read
    // flags.
    ASSERT_EQ(cases.size(), std::size(flags));
    for (size_t i = 0; i < cases.size(); ++i) {
        // A case that has its maker is skipped, so the loop covers just those without one.
        if (cases[i].make) continue;
        std::unique_ptr<AppModel> model = freshModel();
        EXPECT_EQ(Snapshot::render(*model, QStringList{"fretvane"} + flags[i]).size(), QSize(2560, 1912))
            << cases[i].name;
    }
}

TEST_F(SnapshotTest, ValueFlagsThatDoNotReadAreIgnored) {
    struct Case {
        QStringList flags;
        int preset; // the index of the preset loaded; -1 for none
    };
    // Values are ignored for two reasons: "1.0", " 1" and "x" are no whole numbers, while "-1" and
    // "99999" are, but name no preset. "+2" reads as 2, so the rows need at least three presets.
    const Case cases[] = {
        {{"--preset", "1"}, 1},   {{"--preset", "+2"}, 2},     {{"--preset", "1.0"}, -1},
        {{"--preset", " 1"}, -1}, {{"--preset", "x"}, -1},     {{"--preset", "-1"}, -1},
        {{"--preset"}, -1},       {{"--preset", "99999"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.join(QLatin1Char(' ')).toStdString());
        std::unique_ptr<AppModel> model = freshModel();
        // Taken before rendering, so that an ignored flag is measured against whatever preset the
        // model starts with, if any.
        const std::optional<QString> before = model->currentPresetID();
        const QImage image = Snapshot::render(*model, QStringList{"fretvane"} + c.flags);
        EXPECT_EQ(image.size(), QSize(2560, 1912));
        if (c.preset < 0)
            EXPECT_EQ(model->currentPresetID(), before);
        else
            EXPECT_EQ(model->currentPresetID(), model->presets()[size_t(c.preset)].id);
    }
}

TEST_F(SnapshotTest, RhythmScrollShowsThePlayButtonLitAsTheWindowDoes) {
    // The button's texts are compared in English below, so no translation may be in place.
    fv::installTranslations(QStringLiteral("none"));
    writeFile("song.cho", "{title: Song}\n{tempo: 90}\n[G]One line [C]of it\n[D]Another [G]one\n");
    // The run without the flag shows that the lit button comes from "--rhythm" and not from
    // opening the song.
    for (const bool rhythm : {false, true}) {
        SCOPED_TRACE(rhythm ? "--rhythm" : "without");
        std::unique_ptr<AppModel> model = freshModel();
        QStringList flags{"fretvane", "--song", "--lyrics", path("song.cho")};
        if (rhythm) flags << "--rhythm";
        EXPECT_EQ(Snapshot::render(*model, flags).size(), QSize(2560, 1912));
        // The face is worked out from the model after rendering, so this checks the state that
        // render leaves behind, not the pixels.
        const auto face = fv::ScrollControls::playFace(*model);
        EXPECT_EQ(face.lit, rhythm);
        EXPECT_EQ(face.text, rhythm ? QStringLiteral("Stop") : QStringLiteral("Auto-Scroll"));
    }
}

TEST_F(SnapshotTest, WritingSaysWhenNoPictureCanBeMade) {
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);

    // One capture spans both writes: a path that cannot be written gives false but prints nothing
    // from here.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Snapshot::write(image, path("ok.png")));
    EXPECT_FALSE(Snapshot::write(image, path("no/such/folder/x.png")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Reading the file back shows that a real picture of the same size reached the disk.
    EXPECT_EQ(QImage(path("ok.png")).size(), QSize(4, 2));

    // The earlier capture has to be ended first, as GoogleTest allows one capture of stderr at a
    // time.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Snapshot::write(QImage(), path("empty.png")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "snapshot failed\n");
    // A null image must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(path("empty.png")));
}

} // namespace
