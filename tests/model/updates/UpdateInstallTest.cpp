// Putting a verified copy in place: the script's text, real swaps in a temporary install root, and
// whether a copy may be replaced at all.
#include "UpdateTestSupport.h"

#include "ReadOnlyFolder.h"
#include "updates/Updater.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace fv {
namespace {

TEST(InstallScript, TheWholeScript) {
    const QString script = Updater::installScript(QStringLiteral("/c/Updates/58/unpacked/Fretvane"),
                                                  QStringLiteral("/r/releases/57"), 58, 4242, false);
    EXPECT_EQ(
        script,
        QStringLiteral(
            "n=0; while /bin/kill -0 4242 2>/dev/null && [ $n -lt 300 ]; do /bin/sleep 0.1; n=$((n+1)); "
            "done\n"
            "if /bin/kill -0 4242 2>/dev/null; then exit 0; fi\n"
            "/bin/rm -rf '/r/releases/58'\n"
            "if /bin/mv -T '/c/Updates/58/unpacked/Fretvane' '/r/releases/58' && /bin/rm -f "
            "'/r/.current.new' "
            "&& /bin/ln -s 'releases/58' '/r/.current.new' && /bin/mv -T '/r/.current.new' '/r/current'; "
            "then /bin/rm -rf '/r/releases/57'; else /bin/rm -rf '/r/releases/58' '/r/.current.new'; fi\n"
            "/bin/rm -rf '/c/Updates/58'\n"
            ":"));
}

TEST(InstallScript, QuotingAndTheLastLine) {
    const QString quote =
        Updater::installScript(QStringLiteral("/c/U/58/unpacked/Fretvane"),
                               QStringLiteral("/home/o'brien/lib/releases/57"), 58, 1, true);
    EXPECT_TRUE(quote.contains(QStringLiteral("/bin/rm -rf '/home/o'\\''brien/lib/releases/57'")));
    EXPECT_TRUE(quote.endsWith(QStringLiteral("\nexec '/home/o'\\''brien/lib/current/bin/fretvane'")));

    const QString odd = Updater::installScript(QStringLiteral("/tmp/my $HOME \"x\"/U/58/unpacked/Fretvane"),
                                               QStringLiteral("/opt/a b/releases/57"), 58, 1, false);
    EXPECT_TRUE(odd.contains(QStringLiteral("'/tmp/my $HOME \"x\"/U/58/unpacked/Fretvane'")));
    EXPECT_TRUE(odd.contains(QStringLiteral("/bin/rm -rf '/tmp/my $HOME \"x\"/U/58'\n")));
    EXPECT_TRUE(odd.contains(QStringLiteral("'/opt/a b/releases/57'")));
    EXPECT_TRUE(odd.endsWith(QStringLiteral("\n:")));
}

// The new program leaves a mark beside itself when it starts.
constexpr const char* kOldProgram = "#!/bin/sh\necho 57\n";
constexpr const char* kNewProgram = "#!/bin/sh\n: > \"$(dirname \"$0\")/launched\"\n";

// An install root with build 57 current, and build 58 unpacked in its staging folder. The root's name
// holds what a shell would read as code if it were not quoted.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(QStringLiteral("it's a $(touch pwned) `x` \"dir\"\nline"));
        ASSERT_TRUE(test::writeFile(old() + QStringLiteral("/bin/fretvane"), kOldProgram, true));
        ASSERT_TRUE(QFile::link(QStringLiteral("releases/57"), root + QStringLiteral("/current")));
        staging = dir.filePath(QStringLiteral("cache $x/Updates/58"));
        ASSERT_TRUE(test::writeFile(newCopy() + QStringLiteral("/bin/fretvane"), kNewProgram, true));
    }

    QString old() const { return root + QStringLiteral("/releases/57"); }
    QString newCopy() const { return staging + QStringLiteral("/unpacked/Fretvane"); }
    QString current() const { return QFileInfo(root + QStringLiteral("/current")).symLinkTarget(); }
    QByteArray running() const { return test::readAll(root + QStringLiteral("/current/bin/fretvane")); }
    QStringList releases() const {
        return QDir(root + QStringLiteral("/releases")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QStringList rootEntries() const {
        return QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                    QDir::Name);
    }

    // Runs the script to its end, waiting for a process that is already gone.
    void runScript(int waitTests = Updater::kWaitTests, qint64 pid = gonePid()) {
        const QString script = Updater::installScript(newCopy(), old(), 58, pid, false, waitTests);
        EXPECT_EQ(Updater::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}), 0);
    }
    static qint64 gonePid() {
        QProcess p;
        p.start(QStringLiteral("/bin/true"), {});
        p.waitForFinished();
        return p.processId() ? p.processId() : 999'999;
    }

    QTemporaryDir dir;
    QString root;
    QString staging;
};

TEST_F(InstallTest, TheSwapWaitsForTheProgramToQuit) {
    QProcess program;
    program.start(QStringLiteral("/bin/sleep"), {QStringLiteral("1")});
    ASSERT_TRUE(program.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Updater::install(newCopy(), old(), 58, true, program.processId()));

    test::spin(300);
    EXPECT_EQ(current(), root + QStringLiteral("/releases/57")) << "swapped while the program runs";
    EXPECT_TRUE(QFileInfo::exists(newCopy()));

    while (current() != root + QStringLiteral("/releases/58") && clock.elapsed() < 10'000)
        test::spin(50);
    test::spin(300);
    EXPECT_GT(clock.elapsed(), 800);
    EXPECT_EQ(current(), root + QStringLiteral("/releases/58"));
    EXPECT_EQ(running(), QByteArray(kNewProgram));
    EXPECT_EQ(releases(), QStringList{QStringLiteral("58")});
    EXPECT_EQ(rootEntries(), (QStringList{QStringLiteral("current"), QStringLiteral("releases")}));
    EXPECT_FALSE(QFileInfo::exists(staging));
    // Started again through `current`.
    const QString mark = root + QStringLiteral("/releases/58/bin/launched");
    while (!QFileInfo::exists(mark) && clock.elapsed() < 10'000)
        test::spin(50);
    EXPECT_TRUE(QFileInfo::exists(mark));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}

TEST_F(InstallTest, AProgramThatDoesntQuitChangesNothing) {
    runScript(3, ::getpid());
    EXPECT_EQ(current(), root + QStringLiteral("/releases/57"));
    EXPECT_EQ(releases(), QStringList{QStringLiteral("57")});
    EXPECT_TRUE(QFileInfo::exists(newCopy()));
}

TEST_F(InstallTest, AFailedMoveOrSwitchKeepsTheCurrentCopy) {
    // The new copy went missing: nothing moves, the staging folder goes.
    QDir(newCopy()).removeRecursively();
    runScript();
    EXPECT_EQ(current(), root + QStringLiteral("/releases/57"));
    EXPECT_EQ(releases(), QStringList{QStringLiteral("57")});
    EXPECT_EQ(running(), QByteArray(kOldProgram));
    EXPECT_FALSE(QFileInfo::exists(staging));

    // `current` can't be switched (a folder stands in its place): the new copy is removed again.
    ASSERT_TRUE(test::writeFile(newCopy() + QStringLiteral("/bin/fretvane"), kNewProgram, true));
    QFile::remove(root + QStringLiteral("/current"));
    ASSERT_TRUE(test::writeFile(root + QStringLiteral("/current/keep"), "kept"));
    runScript();
    EXPECT_EQ(releases(), QStringList{QStringLiteral("57")});
    EXPECT_EQ(test::readAll(root + QStringLiteral("/current/keep")), QByteArray("kept"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/.current.new")));
    EXPECT_FALSE(QFileInfo::exists(staging));
}

TEST_F(InstallTest, ALeftoverOfTheNewBuildIsReplaced) {
    ASSERT_TRUE(test::writeFile(root + QStringLiteral("/releases/58/stale"), "from an earlier try"));
    runScript();
    EXPECT_EQ(current(), root + QStringLiteral("/releases/58"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/releases/58/stale")));
    EXPECT_EQ(running(), QByteArray(kNewProgram));
}

TEST_F(InstallTest, InstallRefusesPathsItCouldDoHarmWith) {
    EXPECT_FALSE(Updater::install(QStringLiteral("unpacked/Fretvane"), old(), 58, false, gonePid()));
    EXPECT_FALSE(Updater::install(newCopy(), QStringLiteral("releases/57"), 58, false, gonePid()));
    // Not a copy in a releases folder: the script would remove whatever it is.
    EXPECT_FALSE(Updater::install(newCopy(), dir.path(), 58, false, gonePid()));
    // The new build's folder is the running copy's own.
    EXPECT_FALSE(Updater::install(newCopy(), old(), 57, false, gonePid()));
    // Not what unpack gives: the script would remove the folder two levels up.
    EXPECT_FALSE(Updater::install(old(), old(), 58, false, gonePid()));
    EXPECT_FALSE(Updater::install(QStringLiteral("/unpacked/Fretvane"), old(), 58, false, gonePid()));
    test::spin(200);
    EXPECT_EQ(current(), root + QStringLiteral("/releases/57"));
    EXPECT_TRUE(QFileInfo::exists(newCopy()));
}

TEST_F(InstallTest, OnlyAnInstalledCopyCanBeReplaced) {
    EXPECT_EQ(Updater::copyFolder(old() + QStringLiteral("/bin/fretvane")), old());
    EXPECT_TRUE(Updater::canReplace(old()));
    EXPECT_TRUE(Updater::canReplace(root + QStringLiteral("/current")));
    // This test program in its build folder.
    EXPECT_FALSE(Updater::canReplace(Updater::copyFolder(QCoreApplication::applicationFilePath())));
    EXPECT_FALSE(Updater::canReplace(newCopy()));
    EXPECT_FALSE(Updater::canReplace(root + QStringLiteral("/releases/99")));

    // Read-only folders, judged as an ordinary user who owns the install root.
    if (::geteuid() == 0) {
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        for (const QString& p : {root, root + QStringLiteral("/releases"), old()})
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
    }
    {
        fixtures::ReadOnlyFolder readOnly(root);
        EXPECT_FALSE(Updater::canReplace(old()));
    }
    {
        fixtures::ReadOnlyFolder readOnly(root + QStringLiteral("/releases"));
        EXPECT_FALSE(Updater::canReplace(old()));
    }
    QFile::remove(root + QStringLiteral("/current"));
    EXPECT_FALSE(Updater::canReplace(old()));
}

} // namespace
} // namespace fv
