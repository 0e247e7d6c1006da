// The developer commands when what surrounds them fails them: a TMPDIR that names a folder that isn't
// there, and a standard output that takes nothing (a full disk).
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace {

using apptest::kTimeoutMs;
using apptest::Outcome;

// Two seconds of 16-bit stereo at 48 kHz, an A on the left and an E on the right: a track with something
// beside its centre for the separator to find.
void writeStereoWav(const QString& path) {
    const int rate = 48000;
    const int frames = 2 * rate;
    QByteArray data;
    data.reserve(frames * 4);
    auto put16 = [&](int v) {
        data.append(char(v & 0xff));
        data.append(char((v >> 8) & 0xff));
    };
    for (int i = 0; i < frames; ++i) {
        put16(int(8000 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
        put16(int(8000 * std::sin(2 * std::numbers::pi * 660 * i / rate)));
    }
    auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
        return out;
    };
    const QByteArray wav = "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
                           le(rate, 4) + le(rate * 4, 4) + le(4, 2) + le(16, 2) + "data" +
                           le(data.size(), 4) + data;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav);
}

class DevToolsSurroundingsTest : public apptest::ProgramTest {
protected:
    // A pack folder with one preset and its manifest.
    QString pack() {
        const QString folder = file("Room Pack");
        QDir().mkpath(folder);
        QFile manifest(QDir(folder).filePath(QStringLiteral("pack.json")));
        EXPECT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.write(R"({"name": "Room", "presets": [{"name": "Lead", "values": {"amp.gain": 0.5}}]})");
        return folder;
    }

    // The program run with its standard output going into `target` (such as /dev/full).
    Outcome runInto(const QStringList& arguments, const QProcessEnvironment& env, const QString& target) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setStandardOutputFile(target);
        p.start(QStringLiteral(FV_APP), arguments);
        Outcome r;
        r.finished = p.waitForFinished(kTimeoutMs);
        if (!r.finished) p.kill();
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // The scratch folders of the commands ("fretvane-…") in `folder`.
    static QStringList scratchIn(const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("fretvane-*")},
                                      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// A TMPDIR naming a folder that isn't there: Qt's temporary path comes back empty, which is the current
// folder. The commands say so once and work in /tmp instead; nothing lands where they were started, and
// the missing folder is not made.
TEST_F(DevToolsSurroundingsTest, AMissingTemporaryFolderIsSaidAndTheSystemsOwnIsUsed) {
    struct Case {
        QStringList arguments;
        QString lastLine;
    };
    const Case cases[] = {
        {{QStringLiteral("--sheet-test")}, QStringLiteral("ALL PASSED")},
        {{QStringLiteral("--stem-download-test")}, QStringLiteral("ALL PASSED")},
        {{QStringLiteral("--pack-info"), pack()}, QStringLiteral("  preset Lead: 1 value, IR -")},
    };
    const QString missing = file("no-such-tmp");
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("TMPDIR"), missing);
    const QString said =
        QStringLiteral("fretvane: TMPDIR names no folder (\"%1\"); using /tmp instead").arg(missing);
    // The sheet self-check leaves its folder where it worked, by design: in /tmp here, removed afterwards.
    const QStringList before = scratchIn(QStringLiteral("/tmp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome r = run(c.arguments, env);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed().section(QLatin1Char('\n'), -1), c.lastLine) << r.out.toStdString();
        EXPECT_EQ(r.err.count(said), 1) << r.err.toStdString();
        EXPECT_EQ(scratchIn(dir.path()), QStringList()) << "scratch left where the command was started";
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    const std::set<QString> old(before.begin(), before.end());
    for (const QString& name : scratchIn(QStringLiteral("/tmp")))
        if (!old.contains(name) && name.startsWith(QLatin1String("fretvane-sheet-test-")))
            QDir(QDir(QStringLiteral("/tmp")).filePath(name)).removeRecursively();
}

// Standard output on a full disk: every command ends with status 1 and says why, and what it made for the
// output to announce is taken back: the private key whose public half was never seen, the written mix,
// the exported pack, the self-check's folder.
TEST_F(DevToolsSurroundingsTest, OutputThatTakesNothingEndsWithStatusOneAndTakesBackWhatWasMade) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full here";
    writeStereoWav(file("two tones.wav"));
    const QString folderPack = pack();
    struct Case {
        QStringList arguments;
        QString made; // empty: the command makes no file of its own
    };
    const Case cases[] = {
        {{QStringLiteral("--update-key"), QStringLiteral("--out"), file("update.key")}, file("update.key")},
        {{QStringLiteral("--separate"), file("two tones.wav"), QStringLiteral("--out"), file("mix.wav")},
         file("mix.wav")},
        {{QStringLiteral("--pack-info"), folderPack, QStringLiteral("--export"), file("copy.vanepack")},
         file("copy.vanepack")},
        {{QStringLiteral("--rig-json")}, {}},
        {{QStringLiteral("--sheet-test")}, {}},
        {{QStringLiteral("--stem-download-test")}, {}},
    };
    const QString tmp = file("tmp");
    QDir().mkpath(tmp);
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome r = runInto(c.arguments, env, QStringLiteral("/dev/full"));
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("fretvane: couldn't write to standard output: ")))
            << r.err.toStdString();
        if (!c.made.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.made)) << "left " << c.made.toStdString();
        }
        EXPECT_EQ(scratchIn(tmp), QStringList());
    }

    // With room on standard output the same key is made, kept and announced.
    const Outcome kept =
        run({QStringLiteral("--update-key"), QStringLiteral("--out"), file("update.key")}, env);
    ASSERT_TRUE(kept.finished);
    EXPECT_EQ(kept.status, 0) << kept.err.toStdString();
    EXPECT_EQ(kept.out.trimmed().size(), 44);
    EXPECT_TRUE(QFileInfo::exists(file("update.key")));
}

} // namespace
