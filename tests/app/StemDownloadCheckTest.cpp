// The stem model download self-check as a developer runs it: every check passes on the fixtures it makes
// from file addresses, nothing is left in the temporary folder, and without a reachable offer the live
// run says so in one line.
#include "ProgramRun.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using apptest::Outcome;

class StemDownloadCheckTest : public apptest::ProgramTest {
protected:
    // The program's temporary folder is one of the test's own, so what it leaves there can be seen.
    QProcessEnvironment withTemp() {
        QProcessEnvironment env = environment();
        QDir().mkpath(file("tmp"));
        env.insert(QStringLiteral("TMPDIR"), file("tmp"));
        return env;
    }
    QStringList leftInTemp() const {
        return QDir(file("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(StemDownloadCheckTest, EveryCheckPassesOnTheFixturesAndNothingIsLeft) {
    const Outcome r = run({QStringLiteral("--stem-download-test")}, withTemp());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_EQ(r.err, QString());
    const QStringList expected = {
        "PASS  the offer is read",
        "PASS  an offer that points at plain http, or whose name is a path, is refused",
        "PASS  the archive downloads and its signature checks out",
        "PASS  and says how far along it is",
        "PASS  an archive the update key didn't sign is thrown away",
        "PASS  and so is one that isn't the size the offer gave",
        "PASS  the model is put in the models folder",
        "PASS  with its license beside it",
        "PASS  and nothing is left behind",
        "PASS  a newer model of the same name replaces it",
        "PASS  an archive with no model in it installs nothing",
        "PASS  and neither does one with two",
        "PASS  the models folder holds the one model",
        "ALL PASSED",
    };
    EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected) << r.out.toStdString();
    EXPECT_EQ(leftInTemp(), QStringList());
    // Nothing reaches the player's own models or settings.
    EXPECT_FALSE(QFileInfo::exists(file("data/Fretvane/Models")));
}

TEST_F(StemDownloadCheckTest, LiveWithoutAnOfferSaysSoInOneLine) {
    const Outcome r = run({QStringLiteral("--stem-download-test"), QStringLiteral("--live")}, withTemp());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, QString());
    const QStringList out = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 1) << r.out.toStdString();
    EXPECT_TRUE(out[0].startsWith(QStringLiteral("FAIL  the offer couldn't be read from https://")))
        << out[0].toStdString();
    EXPECT_EQ(leftInTemp(), QStringList());
}

} // namespace
