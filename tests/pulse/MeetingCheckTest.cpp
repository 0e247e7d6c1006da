// `fretvane --meeting-check` on a sound server of the test's own: the loopback pair made as the Meeting
// Mode panel makes it, the rig's tone heard at the pair's microphone, and the runs that can't be set up.
#include "PrivatePulse.h"
#include "meeting/SoundServer.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The status stays -1 when the program didn't start, ran out of time or crashed, so it can't be
// mistaken for one of the program's own exit codes.
struct CheckRun {
    int status = -1;
    QStringList lines;
    QString errors;
};

class MeetingCheckTest : public ::testing::Test {
protected:
    // A skip here leaves before the test body runs, so the tests can count on a running server.
    // HOME is set in this process, and check() hands it on to the program with the rest of the
    // environment.
    void SetUp() override {
        if (!fv::test::PrivatePulse::binary("pulseaudio") || !fv::test::PrivatePulse::binary("pactl"))
            GTEST_SKIP() << "pulseaudio and pactl are not installed (./dev installs them where the desktop "
                            "has no PipeWire pulse server)";
        std::string why;
        if (!server.start(&why)) GTEST_SKIP() << "no private PulseAudio: " << why;
        server.listen(); // someone hears the speakers, so they keep time
        setenv("HOME", server.runtime().c_str(), 1);
    }
    // Runs after a skip as well, so it may be called on a server that never started.
    void TearDown() override { server.stop(); }

    // Runs the built program to its end and keeps its two output streams apart, so that the lines
    // can be counted without the errors mixed in.
    static CheckRun check(const QStringList& options) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FRETVANE_AUDIO"), QStringLiteral("alsa"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(FV_APP), QStringList{QStringLiteral("--meeting-check")} + options);
        CheckRun run;
        // False both for a timeout and for a program that couldn't start. The second wait collects
        // the killed process before its QProcess is destroyed.
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return run;
        }
        // An exit code means something only after a normal exit.
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        // Blank lines are dropped, the one after the last newline included, so the line indexes in
        // the tests count printed text only. Leading spaces are kept.
        run.lines = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        run.errors = QString::fromUtf8(program.readAllStandardError());
        return run;
    }

    fv::test::PrivatePulse server;
};

const QString kServer = QStringLiteral("Default (sound server)");

TEST_F(MeetingCheckTest, TheRigsToneIsHeardAtTheLoopbacksMicrophone) {
    // The pair must exist before the program starts, since the run is told to send to it by name.
    ASSERT_EQ(fv::SoundServer::createNow(), std::nullopt);
    // "And it holds" counts dropouts, which a machine busy beyond the rig's reach can cause now and
    // then: up to three runs, one of which must pass every check.
    CheckRun run;
    QString tries;
    // The initial -1 lets the first attempt in, and the first status of 0 ends the loop.
    for (int attempt = 0; attempt < 3 && run.status != 0; ++attempt) {
        run = check({QStringLiteral("--out"), kServer, QStringLiteral("--send"),
                     QStringLiteral("Fretvane Loopback")});
        // Each attempt's output is kept, so a failure of all three shows what every one of them
        // said.
        tries += run.lines.join(u'\n') + u'\n' + run.errors + u'\n';
    }
    const QString shown = run.status == 0 ? run.lines.join(u'\n') + u'\n' + run.errors : tries;
    ASSERT_EQ(run.status, 0) << shown.toStdString();
    // Two lines on the devices and ten on the checks; a line added to the program's report changes
    // this count and the indexes below.
    ASSERT_EQ(run.lines.size(), 12) << shown.toStdString();
    EXPECT_TRUE(
        run.lines[0].startsWith(QStringLiteral("virtual devices found: Fretvane Loopback (2 out, 0 in)")))
        << shown.toStdString();
    EXPECT_EQ(run.lines[1],
              QStringLiteral("output ") + kServer +
                  QStringLiteral(" · sending to Fretvane Loopback · listening at Fretvane Microphone"));
    // Only the beginnings are compared, because several lines go on with figures measured in the
    // run.
    const QStringList starts = {
        QStringLiteral("PASS  the engine runs with Fretvane Loopback beside ") + kServer,
        QStringLiteral("PASS  an A played by the rig is heard at Fretvane Microphone ("),
        QStringLiteral("PASS  the send meters move (rig "),
        QStringLiteral("PASS  and the master level, right down, doesn't turn the call down"),
        QStringLiteral("PASS  and it holds: "),
        QStringLiteral("PASS  with nothing playing, nothing is sent ("),
        QStringLiteral("PASS  the test tone arrives: "),
        QStringLiteral("      (the voice isn't checked: Fretvane Microphone hears what is sent "
                       "to Fretvane Loopback, and a real microphone would be needed)"),
        QStringLiteral("PASS  and stopping lets go of the devices"),
        QStringLiteral("ALL PASSED")};
    for (int i = 0; i < starts.size(); ++i)
        EXPECT_TRUE(run.lines.value(i + 2).startsWith(starts[i])) << shown.toStdString();
    EXPECT_TRUE(run.lines[2].endsWith(QStringLiteral(" Hz"))) << run.lines[2].toStdString();
}

TEST_F(MeetingCheckTest, WithNothingToSendToItSaysHowToMakeIt) {
    // The server's null sinks made again as a card looks: nothing virtual is left to send to.
    using fv::test::PrivatePulse;
    // Unloading by module name removes all the null sinks at once, the speakers among them, so
    // these are loaded again and made the default for --out to have something to play to.
    ASSERT_EQ(PrivatePulse::run("pactl unload-module module-null-sink"), 0);
    ASSERT_EQ(PrivatePulse::run(
                  "pactl load-module module-null-sink sink_name=speakers sink_properties=device.class=sound"),
              0);
    ASSERT_EQ(PrivatePulse::run("pactl set-default-sink speakers"), 0);
    const CheckRun run =
        check({QStringLiteral("--out"), kServer, QStringLiteral("--send"), QStringLiteral("No Such Device")});
    const QString shown = run.lines.join(u'\n') + u'\n' + run.errors;
    // Status 2 is what both runs that can't be set up return, apart from the 0 of a run that
    // passed.
    EXPECT_EQ(run.status, 2) << shown.toStdString();
    // The whole output is compared, so the run must stop after this advice without starting a
    // check. The command comes from SoundServer, which keeps the expected text in step with it.
    EXPECT_EQ(run.lines,
              (QStringList{QStringLiteral("virtual devices found: none"),
                           QStringLiteral("No virtual audio device to send to. Make Fretvane's own in the "
                                          "Meeting Mode panel, or with: ") +
                               fv::SoundServer::terminalCommand()}))
        << shown.toStdString();
}

TEST_F(MeetingCheckTest, AListeningDeviceThatIsntThereEndsTheRun) {
    // With the pair made, the send device is found and only the name given to --hear is wrong.
    ASSERT_EQ(fv::SoundServer::createNow(), std::nullopt);
    const CheckRun run = check({QStringLiteral("--send"), QStringLiteral("Fretvane Loopback"),
                                QStringLiteral("--hear"), QStringLiteral("Nowhere")});
    const QString shown = run.lines.join(u'\n') + u'\n' + run.errors;
    EXPECT_EQ(run.status, 2) << shown.toStdString();
    // Only the last line is checked. Had nothing been printed, value(-1) would give an empty
    // string and a plain failure rather than a bad index.
    EXPECT_EQ(run.lines.value(run.lines.size() - 1),
              QStringLiteral("Fretvane Loopback has no input to listen at; name one with --hear"))
        << shown.toStdString();
}

} // namespace
