// What the process decides from its arguments: whether audio starts and what runs after launch.
#include "Launch.h"
#include "CommandLine.h"
#include "devtools/DevTools.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using fv::Launch::After;
using fv::Launch::Decision;

QStringList args(std::initializer_list<const char*> list) {
    QStringList out{QStringLiteral("fretvane")};
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}

TEST(LaunchDecision, Table) {
    struct Case {
        QStringList arguments;
        bool developer; // a developer flag is among the arguments
        Decision expected;
    };
    const QString png = QStringLiteral("out.png");
    const Case cases[] = {
        {args({}), false, {true, After::window, std::nullopt}},
        {args({"--no-audio"}), false, {false, After::window, std::nullopt}},
        {args({"--tone", "--no-audio", "--rig"}), false, {false, After::window, std::nullopt}},
        // Whole arguments, exact case.
        {args({"--no-audio=1"}), false, {true, After::window, std::nullopt}},
        {args({"--NO-AUDIO"}), false, {true, After::window, std::nullopt}},
        {args({"--no-audi"}), false, {true, After::window, std::nullopt}},
        {args({"--snapshot", "out.png"}), false, {false, After::snapshot, png}},
        {args({"--no-audio", "--snapshot", "out.png", "--tone"}), false, {false, After::snapshot, png}},
        // The flag's value is whatever follows it.
        {args({"--snapshot", "--no-audio"}), false, {false, After::snapshot, QStringLiteral("--no-audio")}},
        // Last: no snapshot, so audio starts.
        {args({"--snapshot"}), false, {true, After::window, std::nullopt}},
        {args({"--sheet-of", "a.cho"}), true, {false, After::developerMode, std::nullopt}},
        {args({"--sheet-of", "a.cho", "--no-audio"}), true, {false, After::developerMode, std::nullopt}},
        // A developer mode wins over a snapshot.
        {args({"--snapshot", "out.png", "--rig-json"}), true, {false, After::developerMode, png}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Decision d = fv::Launch::decide(c.arguments, c.developer);
        EXPECT_EQ(d.startsAudio, c.expected.startsAudio);
        EXPECT_EQ(d.after, c.expected.after);
        EXPECT_EQ(d.snapshotPath, c.expected.snapshotPath);
    }
}

// Every flag the model itself reads is one the command line knows, with its value.
TEST(CommandLineFlags, KnownFlagsAndTheirValues) {
    struct Case {
        QStringList arguments;
        std::optional<QString> unknown;
    };
    const Case cases[] = {
        {args({"--no-audio", "--pitch", "440"}), std::nullopt},
        {args({"--snapshot", "out.png", "--tuner", "--pitch", "82.4"}), std::nullopt},
        {args({"--pitch", "--no-audio"}), std::nullopt}, // the value is whatever follows
        {args({"--no-audio", "--setup"}), std::nullopt},
        {args({"--no-audio", "--pitches", "440"}), QStringLiteral("--pitches")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const fv::CommandLine::Reading reading = fv::CommandLine::read(c.arguments);
        EXPECT_EQ(reading.unknown, c.unknown);
        EXPECT_FALSE(reading.help);
    }
    EXPECT_TRUE(fv::CommandLine::usage().contains(QStringLiteral("--pitch HZ")));
}

// Exactly one developer mode runs: the first in table order whose flag, and value where it takes one,
// is present.
TEST(DevToolsDispatch, TheFirstModeInTableOrderRuns) {
    using Chosen = fv::DevTools::Chosen;
    struct Case {
        QStringList arguments;
        bool requested;
        std::optional<Chosen> chosen;
    };
    const Case cases[] = {
        {args({}), false, std::nullopt},
        {args({"--no-audio"}), false, std::nullopt},
        // A flag without its value asks for developer mode but runs nothing.
        {args({"--chords-of"}), true, std::nullopt},
        {args({"--no-audio", "--self-test"}), true, std::nullopt},
        // A value is whatever follows, even another flag.
        {args({"--chords-of", "--half"}), true, Chosen{"--chords-of", "--half"}},
        {args({"--rig-json", "--chords-of", "a.wav"}), true, Chosen{"--chords-of", "a.wav"}},
        {args({"--update-key", "--self-test", "a.wav"}), true, Chosen{"--self-test", "a.wav"}},
        {args({"--snapshot", "out.png", "--rig-json"}), true, Chosen{"--rig-json", ""}},
        {args({"--separate", "a.wav", "--chords-of", "b.wav"}), true, Chosen{"--chords-of", "b.wav"}},
        // The value of the first occurrence.
        {args({"--sheet-of", "a.cho", "--sheet-of", "b.cho"}), true, Chosen{"--sheet-of", "a.cho"}},
        // A mode whose flag lacks its value gives way to a later one.
        {args({"--stem-download-test", "--sign-update"}), true, Chosen{"--stem-download-test", ""}},
        {args({"--update-key", "--sign-update"}), true, Chosen{"--update-key", ""}},
        {args({"--sign-update", "a.zip", "--separate"}), true, Chosen{"--sign-update", "a.zip"}},
        // Whole arguments, exact case; an option of a mode is no mode.
        {args({"--rig-json=1", "--RIG-JSON", "--half", "--live", "--out", "x"}), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        fv::DevTools::setArguments(c.arguments);
        EXPECT_EQ(fv::DevTools::requested(), c.requested);
        EXPECT_EQ(fv::DevTools::chosen(), c.chosen);
    }
    fv::DevTools::setArguments({});
}

// --help lists every developer mode once, with its value.
TEST(DevToolsDispatch, HelpListsEveryModeOnce) {
    const QString usage = fv::CommandLine::usage();
    const std::vector<fv::DevTools::Flag> modes = fv::DevTools::modeFlags();
    EXPECT_EQ(modes.size(), 12u);
    for (const fv::DevTools::Flag& mode : modes) {
        const QString flag = QString::fromLatin1(mode.flag);
        // A mode's row starts two spaces in; an option's row four.
        const QString row = QStringLiteral("\\n  ") + QRegularExpression::escape(flag) +
                            (mode.takesValue ? QStringLiteral(" [A-Z]+ ") : QStringLiteral("  "));
        EXPECT_EQ(usage.count(QRegularExpression(row)), 1) << flag.toStdString();
        EXPECT_EQ(fv::CommandLine::read(args({mode.flag})).unknown, std::nullopt) << mode.flag;
    }
}

TEST(LaunchDecision, ProgramPathIsNoArgument) {
    const QStringList list = {QStringLiteral("--no-audio")};
    EXPECT_TRUE(fv::Launch::decide(list, false).startsAudio);
}

TEST(LaunchDecision, DisplayFromTheEnvironment) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        bool has;
    };
    const Case cases[] = {
        {"", "", "", false},
        {":0", "", "", true},
        {"", "wayland-0", "", true},
        {"", "", "offscreen", true},
        {"", "", "xcb", false},
        {":1", "", "xcb", true},
        {"", "", "wayland", false},
        {"", "wayland-0", "wayland", true},
        {"", "", "vnc:size=800x600", true},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env;
        if (*c.display) env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        if (*c.wayland) env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.wayland));
        if (*c.platform) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        EXPECT_EQ(fv::Launch::hasDisplay(env), c.has) << c.display << "|" << c.wayland << "|" << c.platform;
    }
}

} // namespace
