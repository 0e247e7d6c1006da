// The sheet self-check as its reader sees it: a rule broken on purpose shows as one failed check with what
// was found, a failed check with nothing to show prints no "got" line, and the verdict and status follow
// the count.
#include "devtools/SheetSelfCheck.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace fv {
namespace {

using DevTools::SelfCheck;
using DevTools::SheetRules;

// status stays at -1 until a finish() result is stored in it, which matches neither the 0 nor the
// 1 the tests expect.
struct Outcome {
    QStringList lines;
    int status = -1;
};

// Both halves against `rules`, their folder in a temporary place of the test's own.
Outcome runBoth(const SheetRules& rules) {
    // Declared first so that the folder exists for as long as the checks run; it is removed when
    // the function returns.
    QTemporaryDir scratch;
    const QByteArray tmp = qgetenv("TMPDIR");
    // Has to come before the checks, which pick their temporary place while they run.
    qputenv("TMPDIR", scratch.path().toUtf8());
    Outcome out;
    SelfCheck run([&](const QString& line) { out.lines << line; });
    DevTools::sheetTextChecks(run, rules);
    DevTools::sheetModelChecks(run);
    // finish() adds the verdict as the last line, so it comes after both halves and its count
    // covers them together.
    out.status = run.finish();
    qputenv("TMPDIR", tmp);
    return out;
}

// Matches by prefix. The two spaces in "FAIL  " matter: they keep the verdict "FAILED (1)" from
// being counted as a failed check.
qsizetype count(const QStringList& lines, const QString& start) {
    return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
}

TEST(SheetSelfCheck, EveryCheckPassesWithTheProgramsOwnRules) {
    const Outcome out = runBoth(SheetRules::real());
    // 85 is the 41 checks of the text half plus 44 of the model half; adding or removing a check
    // changes this number and the 84 or 41 in the tests below.
    EXPECT_EQ(count(out.lines, QStringLiteral("PASS  ")), 85) << out.lines.join(u'\n').toStdString();
    EXPECT_EQ(count(out.lines, QStringLiteral("FAIL  ")), 0);
    EXPECT_EQ(out.lines.last(), QStringLiteral("ALL PASSED"));
    EXPECT_EQ(out.status, 0);
    // The information line after the headings, which is no check.
    EXPECT_EQ(count(out.lines, QStringLiteral("      “Chorus 2” is shown as “")), 1);
}

TEST(SheetSelfCheck, AWrongHeadingIsOneFailureWithWhatWasFound) {
    SheetRules rules = SheetRules::real();
    // Only "Verse 2:" gets a wrong answer, its number dropped. Other lines still go to the real
    // rule, so exactly one of the 85 checks turns from PASS to FAIL.
    rules.sectionName = [](std::string_view line) -> std::optional<std::string> {
        if (line == "Verse 2:") return "Verse";
        return SheetRules::real().sectionName(line);
    };
    const Outcome out = runBoth(rules);
    const qsizetype at = out.lines.indexOf(QStringLiteral("FAIL  “Verse 2:” is a heading"));
    ASSERT_GE(at, 0) << out.lines.join(u'\n').toStdString();
    // value() gives an empty string past the end of the list, so a missing detail line fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(out.lines.value(at + 1), QStringLiteral("      got: Verse"));
    EXPECT_EQ(count(out.lines, QStringLiteral("FAIL  ")), 1);
    EXPECT_EQ(count(out.lines, QStringLiteral("PASS  ")), 84);
    EXPECT_EQ(out.lines.last(), QStringLiteral("FAILED (1)"));
    EXPECT_EQ(out.status, 1);
}

TEST(SheetSelfCheck, AFailedCheckWithNothingToShowHasNoGotLine) {
    SheetRules rules = SheetRules::real();
    rules.clock = [](double) { return QStringLiteral("00:00"); };
    const Outcome out = runBoth(rules);
    const qsizetype at = out.lines.indexOf(QStringLiteral("FAIL  positions read as clocks"));
    ASSERT_GE(at, 0) << out.lines.join(u'\n').toStdString();
    // With no detail to print, the line right after the failure is already the next check.
    EXPECT_TRUE(out.lines.value(at + 1).startsWith(QStringLiteral("PASS  ")))
        << out.lines.value(at + 1).toStdString();
    EXPECT_EQ(count(out.lines, QStringLiteral("      got: ")), 0);
    EXPECT_EQ(out.lines.last(), QStringLiteral("FAILED (1)"));
    EXPECT_EQ(out.status, 1);
}

TEST(SheetSelfCheck, HeadingsAreCheckedInTheByteOrderOfTheirText) {
    Outcome out;
    SelfCheck run([&](const QString& line) { out.lines << line; });
    DevTools::sheetTextChecks(run, SheetRules::real());
    std::vector<std::string> headings;
    // A line reads PASS, two spaces, then the quoted heading: 7 UTF-16 units stand before the text
    // and 14 after it. “Bridge 2” makes a line of 29, and 29 - 7 - 14 leaves its 8 characters.
    for (const QString& line : out.lines)
        if (line.endsWith(QStringLiteral("” is a heading")))
            headings.push_back(line.mid(7, line.size() - 7 - 14).toStdString());
    ASSERT_EQ(headings.size(), 10u);
    // std::string compares bytes as unsigned values, so the UTF-8 heading in Chinese sorts after
    // the ASCII ones.
    EXPECT_TRUE(std::is_sorted(headings.begin(), headings.end()));
    EXPECT_EQ(headings.front(), "Bridge 2");
    EXPECT_EQ(headings.back(), "副歌：");
    // The first half alone: 41 check lines.
    EXPECT_EQ(count(out.lines, QStringLiteral("PASS  ")), 41);
}

TEST(SelfCheck, TheDetailIsMadeOnlyForAFailure) {
    QStringList lines;
    SelfCheck run([&](const QString& line) { lines << line; });
    int asked = 0;
    // Counts its own calls, which shows whether check() asked for the detail.
    auto got = [&] {
        ++asked;
        return QStringLiteral("3");
    };
    run.check(true, QStringLiteral("holds"), got);
    run.check(false, QStringLiteral("breaks"), got);
    run.check(false, QStringLiteral("breaks quietly"), [] { return QString(); });
    run.check(false, QStringLiteral("breaks without a detail"));
    EXPECT_EQ(asked, 1);
    // The status is 1 although three checks failed; the number of failures appears only in the
    // verdict line.
    EXPECT_EQ(run.finish(), 1);
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("PASS  holds"), QStringLiteral("FAIL  breaks"),
                           QStringLiteral("      got: 3"), QStringLiteral("FAIL  breaks quietly"),
                           QStringLiteral("FAIL  breaks without a detail"), QStringLiteral("FAILED (3)")}));
}

} // namespace
} // namespace fv
