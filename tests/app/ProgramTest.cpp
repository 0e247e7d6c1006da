// The program as a person starts it: without a display, drawing a snapshot, and as a real window on an
// X server of its own (Xvfb) that is quit with the menu's shortcut or driven by a window script.
#include "chords/ChordList.h"
#include "core/AppModel.h"
#include "kit/DarkTheme.h"
#include "kit/Theme.h"
#include "sheet/LyricRow.h"
#include "sheet/SheetContent.h"
#include "sheet/SheetPage.h"
#include "track/TrackPanel.h"
#include "window/ContentSize.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"

#include "ProgramRun.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using apptest::kTimeoutMs;
using apptest::Outcome;
using apptest::ProgramTest;

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndEnds) {
    const Outcome r = run({}, environment());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("no display"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--snapshot"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(ProgramTest, SnapshotWritesThePictureAtScaleTwo) {
    struct Case {
        QStringList flags;
        QSize size;
    };
    const Case cases[] = {
        {{QStringLiteral("--no-audio")}, {2560, 1912}},
        {{QStringLiteral("--chords"), QStringLiteral("C,G,Am")}, {2560, 2264}},
        {{QStringLiteral("--chords"), QStringLiteral("C,G,Am"), QStringLiteral("--song")}, {2560, 1912}},
        {{QStringLiteral("--window-size"), QStringLiteral("1100x720")}, {2200, 1440}},
        {{QStringLiteral("--tone"), QStringLiteral("--window-size"), QStringLiteral("1920x1200")},
         {3840, 2400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.join(QLatin1Char(' ')).toStdString());
        const QString png = file("out.png");
        QFile::remove(png);
        const Outcome r = run(c.flags + QStringList{QStringLiteral("--snapshot"), png}, environment());
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // A snapshot starts no audio and has nothing to say.
        EXPECT_EQ(r.err, QString());
        QImage image(png, "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);

        // Not blank: the dark background, the panels on it and the panels' names in lighter text.
        std::set<QRgb> colours;
        int light = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) {
                const QRgb px = image.pixel(x, y);
                colours.insert(px);
                if (qGray(px) > 120) ++light;
            }
        EXPECT_GE(colours.size(), 3u);
        EXPECT_GT(light, 20);
        // The page's margin beside the input strip (84 points wide), on the dark palette.
        const QColor margin = image.pixelColor(2 * 94, 2 * 300);
        EXPECT_LT(margin.lightness(), 60);
    }
}

TEST_F(ProgramTest, SnapshotIntoAFolderThatIsMissingStillEndsWell) {
    const Outcome r = run({QStringLiteral("--snapshot"), file("no/such/folder/out.png")}, environment());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 0);
}

// A panel asked for that can't be drawn fails with the reason; the window is no picture of it.
TEST_F(ProgramTest, SnapshotOfAPanelThatCannotBeDrawnFails) {
    QFile corrupt(file("corrupt.wav"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24);
    corrupt.close();
    struct Case {
        QStringList flags;
        QString reason;
    };
    const Case cases[] = {
        {{QStringLiteral("--trim"), file("corrupt.wav")},
         "can't draw the trim editor: can't read " + file("corrupt.wav")},
        {{QStringLiteral("--chord-review"), file("missing.wav")},
         "can't draw the chord review: can't read " + file("missing.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.join(QLatin1Char(' ')).toStdString());
        const QString png = file("out.png");
        const Outcome r = run(c.flags + QStringList{QStringLiteral("--snapshot"), png}, environment());
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.startsWith(c.reason)) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(png));
    }
}

// A developer mode runs before a snapshot is considered: the mode's output and status, no picture.
TEST_F(ProgramTest, ADeveloperModeWinsOverASnapshot) {
    const QString png = file("out.png");
    const Outcome r = run({QStringLiteral("--snapshot"), png, QStringLiteral("--rig-json")}, environment());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QLatin1Char('{'))) << r.out.left(80).toStdString();
    EXPECT_FALSE(QFileInfo::exists(png));

    // A mode flag without its value: nothing runs, nothing is drawn, nothing is said.
    const Outcome bare =
        run({QStringLiteral("--snapshot"), png, QStringLiteral("--separate")}, environment());
    ASSERT_TRUE(bare.finished);
    EXPECT_EQ(bare.status, 0);
    EXPECT_EQ(bare.out, QString());
    EXPECT_EQ(bare.err, QString());
    EXPECT_FALSE(QFileInfo::exists(png));
}

// A short mono 16-bit WAV holding one click, as an impulse response.
void writeClickWav(const QString& path) {
    const int frames = 480;
    QByteArray data(frames * 2, '\0');
    data[0] = char(0xff);
    data[1] = char(0x3f); // the first sample at half scale
    auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
        return out;
    };
    QByteArray wav = "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                     le(48000, 4) + le(96000, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav);
}

// "--ir" loads the impulse response into the cabinet before the picture is drawn and says how it went
// on standard error, in one line and nothing else; the picture is drawn either way.
TEST_F(ProgramTest, SnapshotLoadsAnImpulseResponseAndSaysHowItWent) {
    writeClickWav(file("Room Mic.wav"));
    QFile junk(file("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio at all");
    junk.close();
    struct Case {
        QString ir;
        QString line;
    };
    const Case cases[] = {
        {file("Room Mic.wav"), QStringLiteral("IR load ok: Room Mic")},
        {file("none.wav"), QStringLiteral("IR load failed: IR file not found: none.wav")},
        {file("junk.wav"), QStringLiteral("IR load failed: Couldn't read junk.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ir.toStdString());
        const QString png = file("ir.png");
        QFile::remove(png);
        const Outcome r =
            run({QStringLiteral("--snapshot"), png, QStringLiteral("--ir"), c.ir}, environment());
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.line + QLatin1Char('\n'));
        EXPECT_TRUE(QFile::exists(png));
    }
}

// ---- A real window on a private X server

class XServer {
public:
    // Starts Xvfb on a display it picks itself and names on its standard output (-displayfd), so
    // tests running side by side never share a server; empty `reason` on success.
    explicit XServer(QString& reason) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            reason = QStringLiteral("Xvfb is not installed");
            return;
        }
        process_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1600x1200x24")});
        if (!process_.waitForStarted(10000)) {
            reason = QStringLiteral("Xvfb did not start");
            return;
        }
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && process_.state() == QProcess::Running && !out.contains('\n')) {
            process_.waitForReadyRead(50);
            out += process_.readAllStandardOutput();
        }
        bool ok = false;
        const int n = QString::fromLatin1(out).trimmed().toInt(&ok);
        if (process_.state() == QProcess::Running && ok) {
            display_ = QStringLiteral(":%1").arg(n);
            return;
        }
        reason = QStringLiteral("Xvfb did not start");
    }
    ~XServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000)) process_.kill();
        }
    }
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

// The program's window on a private X server, with xdotool to find it and press keys.
class LiveWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
        QString reason;
        server = std::make_unique<XServer>(reason);
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        env = environment();
        env.insert(QStringLiteral("DISPLAY"), server->display());
    }

    void start(QProcess& app, const QStringList& arguments) {
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(dir.path());
        app.start(QStringLiteral(FV_APP), arguments);
    }
    // Runs xdotool and gives what it printed; empty when it failed or took too long.
    QString tool(const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(xdotool, arguments);
        const bool done = p.waitForFinished(kTimeoutMs);
        if (!done) p.kill();
        return done && p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
    }
    // Waits until the window is mapped and gives its id.
    QString mappedWindow() {
        return tool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^Fretvane$")})
            .section(QLatin1Char('\n'), 0, 0);
    }

    QString xdotool;
    std::unique_ptr<XServer> server;
    QProcessEnvironment env;
};

TEST_F(LiveWindowTest, WindowOpensAndQuitsWithCtrlQ) {
    QProcess app;
    start(app, {QStringLiteral("--no-audio")});
    ASSERT_TRUE(app.waitForStarted(kTimeoutMs));
    const QString window = mappedWindow();
    ASSERT_FALSE(window.isEmpty()) << "no window mapped; " << app.readAllStandardError().toStdString();
    tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"),
          QStringLiteral("ctrl+q")});

    const bool ended = app.waitForFinished(kTimeoutMs);
    if (!ended) app.kill();
    ASSERT_TRUE(ended) << "the window did not quit on Ctrl+Q";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    const QString err = QString::fromUtf8(app.readAllStandardError());
    EXPECT_TRUE(foreignLines(err).isEmpty()) << err.toStdString();
}

// Where the header's Settings button sits in the window's content and how big the sheet it opens is,
// from the window laid out here as the program lays it out at its first size.
struct SettingsPlace {
    QPoint button;
    QSize sheet;
};

SettingsPlace settingsPlace(const QTemporaryDir& dir) {
    fv::AppServices services;
    services.settingsFile = dir.filePath(QStringLiteral("here/config.ini"));
    services.dataFolder = dir.filePath(QStringLiteral("here/data"));
    services.musicFolder = dir.filePath(QStringLiteral("here/Music"));
    services.midi = std::make_shared<fv::MIDIService>();
    fv::AppModel model(false, services);
    // Measured in the look the program has.
    fv::applyDarkTheme(*qApp);
    fv::MainWindow window(model);
    window.show();
    QApplication::processEvents();
    SettingsPlace place;
    if (QWidget* button = window.content()->findChild<QWidget*>(QStringLiteral("SettingsButton")))
        place.button = button->mapTo(window.content(), button->rect().center());
    model.showAudioSettings = true;
    QApplication::processEvents();
    if (QWidget* sheet = QApplication::activeModalWidget()) place.sheet = sheet->size();
    return place;
}

// "1:shot;2:click:X,Y;2.5:shot;4:quit" on the settings button: two pictures of the window's content, the
// second also of the settings sheet the click opened, and the process ends with status 0 soon after 4 s.
TEST_F(LiveWindowTest, ScriptClicksAndPicturesTheLiveWindowThenQuits) {
    const SettingsPlace settings = settingsPlace(dir);
    ASSERT_FALSE(settings.button.isNull());
    ASSERT_TRUE(settings.sheet.isValid());

    const QString shots = file("pictures/of/the/run");
    const QString script = QStringLiteral("1:shot;2:click:%1,%2;2.5:shot;4:quit")
                               .arg(settings.button.x())
                               .arg(settings.button.y());
    QElapsedTimer clock;
    clock.start();
    const Outcome r = run(
        {QStringLiteral("--no-audio"), QStringLiteral("--script"), script, QStringLiteral("--shots"), shots},
        env);
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(foreignLines(r.err).isEmpty()) << r.err.toStdString();
    EXPECT_GE(took, 4000);
    EXPECT_LT(took, 20000);

    EXPECT_EQ(QDir(shots).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("shot-1.png"), QStringLiteral("shot-2-2.png"),
                           QStringLiteral("shot-2.png")}));
    const QImage before(QDir(shots).filePath(QStringLiteral("shot-1.png")));
    const QImage after(QDir(shots).filePath(QStringLiteral("shot-2.png")));
    const QImage sheet(QDir(shots).filePath(QStringLiteral("shot-2-2.png")));
    // The content without the menu bar, at its default size.
    EXPECT_EQ(before.size(), fv::ContentSize::kDefault);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(sheet.size(), settings.sheet);
    // The button shows its sheet is open.
    int changed = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -15; dx <= 15; ++dx) {
            const QPoint p = settings.button + QPoint(dx, dy);
            if (before.pixel(p) != after.pixel(p)) ++changed;
        }
    EXPECT_GT(changed, 100);
}

// Where a chord chip, a word of the sheet and the chord label placed on it sit in the window (not its
// content: the window's own coordinates, which xdotool moves the pointer in), laid out here as the program
// lays out "--lyrics FILE --chords C,G".
struct SheetPlaces {
    QPoint chip;  // the chip "C"
    QPoint word;  // the first letter of "house"
    QPoint label; // the chord label once placed there, in the content (where the script clicks)
    QRect band;   // the content's strip where the label stands
    QRect hint;   // the content's strip where the hint floats
};

SheetPlaces sheetPlaces(const QTemporaryDir& dir) {
    fv::AppServices services;
    services.settingsFile = dir.filePath(QStringLiteral("here/config.ini"));
    services.dataFolder = dir.filePath(QStringLiteral("here/data"));
    services.musicFolder = dir.filePath(QStringLiteral("here/Music"));
    services.midi = std::make_shared<fv::MIDIService>();
    fv::AppModel model(false, services);
    fv::applyDarkTheme(*qApp);
    model.chordBook.lyrics = std::string("There is a house");
    model.chordBook.add(*fv::Chord::parse("C"));
    model.chordBook.add(*fv::Chord::parse("G"));
    model.chordBook.visible = true;
    fv::MainWindow window(model);
    window.show();
    QApplication::processEvents();
    SheetPlaces places;
    auto* page = dynamic_cast<fv::SheetPage*>(window.content()->panel(QStringLiteral("LyricsView")));
    if (!page) return places;
    for (fv::ChordChip* chip : window.content()->findChildren<fv::ChordChip*>())
        if (chip->text() == QStringLiteral("C") && chip->isVisible())
            places.chip = chip->mapTo(&window, chip->rect().center());
    fv::LyricRow* row = page->content()->lyricRow(0);
    if (!row || row->cellCount() < 4) return places;
    places.word = row->mapTo(&window, row->characterPoint(3, 0).toPoint());
    model.chordBook.lyrics = fv::LyricSheet::placeChord("C", 0, 11, model.chordBook.lyrics());
    QApplication::processEvents();
    const QRectF label = row->labelRect(3);
    places.label = row->mapTo(window.content(), label.center().toPoint());
    places.band = QRect(row->mapTo(window.content(), label.topLeft().toPoint()), label.size().toSize());
    const QPoint top = page->mapTo(window.content(), QPoint(0, 0));
    places.hint = QRect(top.x(), top.y() + 56, page->width(), 36);
    return places;
}

// How many pixels of the picture's `box` are near the accent colour (the chord labels, the hint's chip).
int accentPixels(const QImage& image, const QRect& box) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 130 && c.green() < 215 && c.blue() < 150) ++n;
        }
    return n;
}

// The sheet in the real window: Escape takes back the chord armed for placing, a chip dragged from the
// chord bar onto a word puts its chord there, and a click on the label then Backspace takes it off again
// (the script's own, which come in order however late the program runs).
TEST_F(LiveWindowTest, TheSheetTakesAChordDraggedOntoAWordAndEscapeAndDelete) {
    const SheetPlaces places = sheetPlaces(dir);
    ASSERT_FALSE(places.chip.isNull());
    ASSERT_FALSE(places.word.isNull());
    const QString sheet = file("house.cho");
    QFile f(sheet);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("There is a house\n");
    f.close();

    // Each step below follows the picture before it and has the five seconds until the next picture.
    const QString shots = file("shots");
    const QString script = QStringLiteral("4:shot;9:shot;14:shot;15:click:%1,%2;16:key:51;19:shot;20:quit")
                               .arg(places.label.x())
                               .arg(places.label.y());
    QProcess app;
    start(app, {QStringLiteral("--no-audio"), QStringLiteral("--lyrics"), sheet, QStringLiteral("--chords"),
                QStringLiteral("C,G"), QStringLiteral("--placing"), QStringLiteral("G"),
                QStringLiteral("--script"), script, QStringLiteral("--shots"), shots});
    ASSERT_TRUE(app.waitForStarted(kTimeoutMs));
    const QString w = mappedWindow();
    ASSERT_FALSE(w.isEmpty()) << app.readAllStandardError().toStdString();
    const auto at = [&](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    // The script's clock starts when the program has started, which a busy machine puts off by seconds:
    // the steps wait for the pictures, not for a time of the test's own.
    const auto pictured = [&](int n) {
        const QString png = QDir(shots).filePath(QStringLiteral("shot-%1.png").arg(n));
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(png) && waited.elapsed() < kTimeoutMs && app.state() == QProcess::Running)
            QThread::msleep(20);
        return QFileInfo::exists(png);
    };

    ASSERT_TRUE(pictured(1)) << "the first picture; " << app.readAllStandardError().toStdString();
    tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), w, QStringLiteral("key"),
          QStringLiteral("Escape")});
    ASSERT_TRUE(pictured(2)) << "the second picture; " << app.readAllStandardError().toStdString();
    tool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), w} + at(places.chip) +
         QStringList{QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 10; ++step) {
        const QPoint p = places.chip + (places.word - places.chip) * step / 10;
        tool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), w} + at(p));
        QThread::msleep(50);
    }
    QThread::msleep(300);
    tool({QStringLiteral("mouseup"), QStringLiteral("1")});

    const bool ended = app.waitForFinished(kTimeoutMs);
    if (!ended) app.kill();
    ASSERT_TRUE(ended);
    const QDir pictures(shots);
    const QImage armed(pictures.filePath(QStringLiteral("shot-1.png")));
    const QImage escaped(pictures.filePath(QStringLiteral("shot-2.png")));
    const QImage placed(pictures.filePath(QStringLiteral("shot-3.png")));
    const QImage removed(pictures.filePath(QStringLiteral("shot-4.png")));
    ASSERT_FALSE(removed.isNull()) << app.readAllStandardError().toStdString();
    EXPECT_GT(accentPixels(armed, places.hint), 20) << "the placing hint with its chip";
    EXPECT_EQ(accentPixels(escaped, places.hint), 0) << "Escape took the armed chord back";
    EXPECT_GT(accentPixels(placed, places.band), 5 * std::max(accentPixels(escaped, places.band), 1))
        << "the dragged chord stands over the word";
    EXPECT_LT(accentPixels(removed, places.band), 5) << "picked and deleted";
}

// Without "--no-audio" the script is ignored: nothing is written and the window stays past the quit.
// A first run: the setup guide opens over the window before any audio starts, and Return steps through
// its pages ("Get Started", "Continue", "Continue", "Start Playing"), which leaves the setup done.
TEST_F(LiveWindowTest, AFirstRunOpensTheSetupGuideAndReturnStepsThroughIt) {
    QProcess app;
    start(app, {});
    ASSERT_TRUE(app.waitForStarted(kTimeoutMs));
    const QString guide =
        tool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
              QStringLiteral("--name"), QStringLiteral("^Setup Guide$")})
            .section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(guide.isEmpty()) << "no setup guide; " << app.readAllStandardError().toStdString();
    app.waitForFinished(1000);
    QString err = QString::fromUtf8(app.readAllStandardError());
    EXPECT_FALSE(err.contains(QStringLiteral("Audio running"))) << "audio started behind the guide";

    // Return goes on from a page once the page can: the device pages wait for the device list the audio
    // start brings, which a busy machine puts off by seconds, and a press before that does nothing. So
    // Return is pressed until the guide has gone; it takes one press a page at least.
    const auto guideOpen = [&] {
        return !tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^Setup Guide$")})
                    .isEmpty();
    };
    int presses = 0;
    QElapsedTimer stepping;
    stepping.start();
    while (guideOpen() && stepping.elapsed() < kTimeoutMs && app.state() == QProcess::Running) {
        tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), guide, QStringLiteral("key"),
              QStringLiteral("Return")});
        ++presses;
        app.waitForFinished(250);
    }
    err += QString::fromUtf8(app.readAllStandardError());
    ASSERT_EQ(app.state(), QProcess::Running) << "the program ended; " << err.toStdString();
    ASSERT_FALSE(guideOpen()) << "the guide is still open after " << presses << " presses of Return; "
                              << err.toStdString();
    EXPECT_GE(presses, 4) << "a page was skipped";
    EXPECT_TRUE(err.contains(QStringLiteral("Audio running"))) << err.toStdString();

    const QString window = mappedWindow();
    tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"),
          QStringLiteral("ctrl+q")});
    const bool ended = app.waitForFinished(kTimeoutMs);
    if (!ended) app.kill();
    ASSERT_TRUE(ended);
    QDirIterator files(dir.filePath(QStringLiteral("config")), {QStringLiteral("*.ini")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QString settings;
    while (files.hasNext()) {
        QFile f(files.next());
        if (f.open(QIODevice::ReadOnly)) settings += QString::fromUtf8(f.readAll());
    }
    EXPECT_TRUE(settings.contains(QStringLiteral("setup.done=true"))) << settings.toStdString();
}

// A settings file that doesn't read is kept aside as it was before anything of the run is written, though
// the language read the file first: 4 KB of random bytes, and a real file with one broken section line
// (whose keys Qt would otherwise move under a section of that name). The run starts afresh with the setup
// guide, says where the file was kept, and writes into a new file; the kept one is never written over.
TEST_F(LiveWindowTest, ADamagedSettingsFileIsKeptAsideBeforeTheRunWritesAnything) {
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"4 KB of random bytes", noise},
        {"a real file with one broken section line",
         "[General]\nsetup.done=true\nsetup.offered=true\naudio.config=@ByteArray({})\n[broken section\n"
         "ui.advanced=true\nrig.full=true\nAppleLanguages=ja\n"},
    };
    const QString folder = file("config/Fretvane");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile f(QDir(folder).filePath(QStringLiteral("Fretvane.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        auto keptFiles = [&] {
            return QDir(folder).entryList({QStringLiteral("Fretvane.unreadable-*.ini")}, QDir::Files);
        };
        auto keptBytes = [&] {
            const QStringList kept = keptFiles();
            QFile f(QDir(folder).filePath(kept.value(0)));
            return kept.size() == 1 && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };

        QProcess app;
        start(app, {});
        ASSERT_TRUE(app.waitForStarted(kTimeoutMs));
        // The window shows once the model has read its settings.
        ASSERT_FALSE(mappedWindow().isEmpty()) << "no window; " << app.readAllStandardError().toStdString();
        EXPECT_EQ(keptFiles().size(), 1)
            << "not kept aside at start: " << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
        EXPECT_EQ(keptBytes(), c.bytes);

        // The run writes its first settings (the setup guide offered, since nothing of the damaged file is
        // left to it) into a new file beside the kept one.
        const QString fresh = QDir(folder).filePath(QStringLiteral("Fretvane.ini"));
        auto written = [&] {
            QFile f(fresh);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QElapsedTimer waited;
        waited.start();
        while (!written().contains("setup.offered=true") && waited.elapsed() < kTimeoutMs)
            QThread::msleep(50);
        app.kill();
        app.waitForFinished(kTimeoutMs);
        const QString err = QString::fromUtf8(app.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("kept as"))) << err.toStdString();
        EXPECT_TRUE(written().contains("setup.offered=true"))
            << "no settings of the run within a minute: " << written().toStdString();
        EXPECT_EQ(keptBytes(), c.bytes) << "the kept file was written over";
        for (const char* junk : {"broken", "UFFFD", "ui.advanced=true"})
            EXPECT_FALSE(written().contains(junk)) << junk << " in " << written().toStdString();
    }
}

TEST_F(LiveWindowTest, ScriptNeedsNoAudio) {
    const QString shots = file("shots");
    QProcess app;
    start(app, {QStringLiteral("--script"), QStringLiteral("0:shot;1:frame;2:quit"),
                QStringLiteral("--shots"), shots});
    ASSERT_TRUE(app.waitForStarted(kTimeoutMs));
    EXPECT_FALSE(mappedWindow().isEmpty()) << app.readAllStandardError().toStdString();

    // Still there a good while after the quit would have come.
    EXPECT_FALSE(app.waitForFinished(5000));
    EXPECT_FALSE(QFileInfo::exists(shots));
    app.terminate();
    if (!app.waitForFinished(10000)) app.kill();
}

} // namespace

namespace {

// A second of quiet 16-bit stereo WAV.
bool writeQuietWav(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const quint32 rate = 44100, frames = rate, bytes = frames * 4;
    QByteArray h;
    auto u32 = [&](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    h.append("RIFF");
    u32(36 + bytes);
    h.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    h.append("data");
    u32(bytes);
    f.write(h);
    f.write(QByteArray(int(bytes), '\0'));
    return true;
}

// Where the track button stands in the window's content, and how wide it is with `title`, laid out here as
// the program lays it out.
struct TrackButtonPlace {
    QRect button;
    int titledWidth = 0;
};

TrackButtonPlace trackButtonPlace(const QTemporaryDir& dir, const QString& title) {
    fv::AppServices services;
    services.settingsFile = dir.filePath(QStringLiteral("here/config.ini"));
    services.dataFolder = dir.filePath(QStringLiteral("here/data"));
    services.musicFolder = dir.filePath(QStringLiteral("here/Music"));
    services.midi = std::make_shared<fv::MIDIService>();
    fv::AppModel model(false, services);
    fv::applyDarkTheme(*qApp);
    fv::MainWindow window(model);
    window.show();
    QApplication::processEvents();
    TrackButtonPlace place;
    if (auto* b = window.content()->findChild<fv::TrackButton*>()) {
        place.button = QRect(b->mapTo(window.content(), QPoint(0, 0)), b->size());
        model.trackName = title;
        place.titledWidth = b->sizeHint().width();
    }
    return place;
}

} // namespace

// "--track FILE" in the real window: the track button carries the file's name, on the quiet plate of a
// loaded track instead of the accent of "Choose a Track…".
TEST_F(LiveWindowTest, TheTrackFlagPutsTheFilesNameOnTheTrackButton) {
    const QString track = file("Backing Take Seven.wav");
    ASSERT_TRUE(writeQuietWav(track));
    const TrackButtonPlace place = trackButtonPlace(dir, QStringLiteral("Backing Take Seven"));
    ASSERT_FALSE(place.button.isEmpty());
    ASSERT_GT(place.titledWidth, place.button.width());

    const QString shots = file("shots");
    const Outcome r =
        run({QStringLiteral("--no-audio"), QStringLiteral("--track"), track, QStringLiteral("--script"),
             QStringLiteral("3:shot;4:quit"), QStringLiteral("--shots"), shots},
            env);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QImage shot(QDir(shots).filePath(QStringLiteral("shot-1.png")));
    ASSERT_FALSE(shot.isNull());
    // Along the plate's lower edge, below the text, from its left end to where the bar's panel shows again.
    const int y = place.button.bottom() - 3;
    const QRgb panel = shot.pixel(place.button.left() - 4, y);
    int x = place.button.left() + 8;
    while (x < shot.width() && shot.pixel(x, y) != panel)
        ++x;
    const int width = x - place.button.left();
    EXPECT_NEAR(width, place.titledWidth, 6);
    const QColor plate = shot.pixelColor(place.button.left() + 4, place.button.center().y());
    EXPECT_NE(plate.rgb(), fv::Theme::accent().rgb());
}
