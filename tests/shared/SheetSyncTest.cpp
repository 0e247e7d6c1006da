/*
 * Checks how ties between the lines of a lyric sheet and track times are placed, accepted, merged,
 * moved after an edit, cut and stored as JSON. Anchors are the settled ties and suggestions the
 * proposed ones; both lists must stay in step, so a later line may not come at an earlier time.
 * The edit tests start from hand-filled lists, run one operation and compare what is left as
 * (line, time) pairs in order. The JSON tests then fix which keys are written and which input is
 * refused.
 */
#include "song/SheetSync.h"
#include "sheet/LyricSheet.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using fv::LyricSheet;
using fv::SheetSync;
using fv::SyncAnchor;
using Source = fv::SyncAnchor::Source;

// With no text given, the tie gets "line N", so two ties on different lines differ in their words
// as well. An empty text cannot be asked for here, since it selects that default. The cell and the
// confidence stay unset.
SyncAnchor tie(int line, double time, std::string text = {}) {
    return SyncAnchor{line,           text.empty() ? "line " + std::to_string(line) : std::move(text),
                      std::nullopt,   time,
                      Source::tapped, std::nullopt};
}

// (line, time) of each tie.
std::vector<std::pair<int, double>> linesAndTimes(const std::vector<SyncAnchor>& ties) {
    // Keeps the stored order, so a comparison with the result also checks sorting. Text, source
    // and confidence are left out; tests that care about them compare them separately or compare
    // whole objects.
    std::vector<std::pair<int, double>> out;
    for (const SyncAnchor& t : ties)
        out.emplace_back(t.line, t.time);
    return out;
}

using Ties = std::vector<std::pair<int, double>>;

TEST(SheetSync, SyncTextOfEachKindOfLine) {
    const LyricSheet sheet("[Verse]\n  [G]Hello [C]world  \n\n[Am]\ne|---0---|\nB|---1---|\nG|---0---|");
    // The three string rows of the tab count as one line, which is why seven text lines give five.
    // The indexes below depend on it.
    ASSERT_EQ(sheet.lines.size(), 5u);
    EXPECT_EQ(fv::syncText(sheet.lines[0]), std::nullopt); // heading
    EXPECT_EQ(fv::syncText(sheet.lines[1]), std::optional<std::string>("Hello world"));
    EXPECT_EQ(fv::syncText(sheet.lines[2]), std::nullopt);                   // blank
    // An empty text is not the same as none: a line of chords can still carry a tie, while
    // headings and blank lines cannot.
    EXPECT_EQ(fv::syncText(sheet.lines[3]), std::optional<std::string>("")); // chords without words
    // The text is a fixed marker without the frets, so tab lines cannot be told apart by it.
    EXPECT_EQ(fv::syncText(sheet.lines[4]), std::optional<std::string>("♪tab"));
}

TEST(SheetSync, PlaceKeepsTheAnchorsInStep) {
    struct Case {
        const char* name;
        Ties anchors;
        int line;
        double time;
        Ties expected;
    };
    const Case cases[] = {
        {"a negative time stores 0", {}, 3, -2.5, {{3, 0}}},
        {"a line's new tie replaces its old one", {{7, 38}}, 7, 40, {{7, 40}}},
        {"a later line at an earlier time goes", {{3, 10}, {9, 30}}, 6, 35, {{3, 10}, {6, 35}}},
        {"an earlier line at a later time goes", {{3, 10}, {9, 30}}, 6, 5, {{6, 5}, {9, 30}}},
        {"equal time, new line before: the later line goes", {{4, 20}}, 2, 20, {{2, 20}}},
        {"equal time, new line after: both stay", {{4, 20}}, 6, 20, {{4, 20}, {6, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetSync sync;
        for (const auto& [line, time] : c.anchors)
            sync.anchors.push_back(tie(line, time));
        sync.place(c.line, "words", c.time, Source::tapped);
        EXPECT_EQ(linesAndTimes(sync.anchors), c.expected);
    }
}

TEST(SheetSync, PlaceDropsSuggestionsOutOfStepAndIgnoresNonFiniteTimes) {
    SheetSync sync;
    sync.suggestions = {tie(2, 5), tie(5, 30), tie(8, 20)};
    sync.place(5, "words", 25, Source::tapped, 0.8);
    EXPECT_EQ(linesAndTimes(sync.suggestions), (Ties{{2, 5}})); // its own line and line 8 at 20 s go
    EXPECT_EQ(sync.anchors.front().confidence, 0.8);

    // The copy covers suggestions too, so a refused time may not have removed anything before it
    // was refused.
    const SheetSync before = sync;
    sync.place(9, "words", std::numeric_limits<double>::quiet_NaN(), Source::tapped);
    sync.place(9, "words", std::numeric_limits<double>::infinity(), Source::tapped);
    EXPECT_EQ(sync, before);
    sync.place(9, "words", 40, Source::chords, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(sync.anchors.back().confidence, std::nullopt);
}

// Here the existing anchors win, the reverse of placing: a suggestion that clashes is refused and
// the anchor stays. A refused suggestion is used up all the same, as the empty expected
// suggestions show.
TEST(SheetSync, Accept) {
    struct Case {
        const char* name;
        Ties anchors;
        Ties suggestions;
        std::optional<int> line;
        Ties expectedAnchors;
        Ties expectedSuggestions;
    };
    const Case cases[] = {
        {"equal time on a later line is refused", {{4, 20}}, {{6, 20}}, 6, {{4, 20}}, {}},
        {"equal time on an earlier line is taken", {{4, 20}}, {{2, 20}}, 2, {{2, 20}, {4, 20}}, {}},
        {"nothing to accept leaves the anchors sorted",
         {{9, 30}, {3, 10}},
         {},
         std::nullopt,
         {{3, 10}, {9, 30}},
         {}},
        {"one line only", {}, {{2, 5}, {5, 10}}, 5, {{5, 10}}, {{2, 5}}},
        {"all, each against those taken before",
         {{5, 50}},
         {{2, 10}, {7, 40}, {8, 60}},
         std::nullopt,
         {{2, 10}, {5, 50}, {8, 60}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetSync sync;
        for (const auto& [line, time] : c.anchors)
            sync.anchors.push_back(tie(line, time));
        for (const auto& [line, time] : c.suggestions)
            sync.suggestions.push_back(tie(line, time));
        // Anchors are pushed in the order of the table, so the unsorted case shows that sorting
        // happens even when there is no suggestion to take.
        sync.accept(c.line);
        EXPECT_EQ(linesAndTimes(sync.anchors), c.expectedAnchors);
        EXPECT_EQ(linesAndTimes(sync.suggestions), c.expectedSuggestions);
    }
}

TEST(SheetSync, FollowedTakesTheSuggestionsInStep) {
    SheetSync sync;
    sync.anchors = {tie(2, 10), tie(8, 50)};
    sync.suggestions = {tie(5, 30), tie(6, 60), tie(9, 70)};
    EXPECT_EQ(linesAndTimes(sync.followed()), (Ties{{2, 10}, {5, 30}, {8, 50}, {9, 70}}));
    EXPECT_EQ(sync.suggestions.size(), 3u); // left-out suggestions stay
}

TEST(SheetSync, FollowedMatchesTheRuleOnAWideTable) {
    // Every suggestion against every earlier tie, checked pair by pair against the rule itself.
    SheetSync sync;
    sync.anchors = {tie(3, 12), tie(10, 40), tie(20, 90)};
    for (int i = 0; i < 40; ++i)
        sync.suggestions.push_back(tie((i * 7) % 25, (i * 13) % 100));
    // Starting from the anchors gives them precedence. Each suggestion that fits joins the list
    // and counts against those after it, so the result depends on the stored order.
    std::vector<SyncAnchor> expected = sync.anchors;
    for (const SyncAnchor& s : sync.suggestions) {
        bool clash = false;
        for (const SyncAnchor& r : expected)
            clash = clash || SheetSync::outOfStep(r, s);
        if (!clash) expected.push_back(s);
    }
    // Sorting comes last because the loop above needs the stored order. The whole ties are
    // compared, text included.
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.line < b.line; });
    EXPECT_EQ(sync.followed(), expected);
}

// A tie finds its line by the stored words, not by the number alone. Chords are not part of the
// words, so "[G]Sing it [C]loud" is stored as "Sing it loud".
TEST(SheetSync, ResolvedFollowsEditedText) {
    const std::string chorus = "[G]Sing it [C]loud";
    const std::string text =
        "[Verse]\n[G]One line\n[D]Two line\n" + chorus + "\n\n" + chorus + "\n\n" + chorus;
    // The three chorus lines are 3, 5 and 7, with blank lines between them; the tie at 50 s
    // belongs to the middle one.
    const LyricSheet sheet(text);
    SheetSync sync;
    sync.track = "/music/song.mp3";
    sync.match = 0.75;
    sync.anchors = {tie(1, 10, "One line"), tie(2, 20, "Two line"), tie(5, 50, "Sing it loud")};

    {
        SCOPED_TRACE("unchanged sheet keeps every tie");
        EXPECT_EQ(sync.resolved(sheet), sync);
    }
    {
        SCOPED_TRACE("a line inserted above moves every tie down by one");
        const SheetSync moved = sync.resolved(LyricSheet("{title: X}\n" + text));
        EXPECT_EQ(linesAndTimes(moved.anchors), (Ties{{2, 10}, {3, 20}, {6, 50}}));
        EXPECT_EQ(moved.track, sync.track);
        EXPECT_EQ(moved.match, sync.match);
    }
    {
        SCOPED_TRACE("an edited line loses its tie");
        const SheetSync edited = sync.resolved(
            LyricSheet("[Verse]\n[G]One line\n[D]Two lines\n" + chorus + "\n\n" + chorus + "\n\n" + chorus));
        // "Two lines" is not close enough to "Two line": the words must match in full. The tie is
        // dropped instead of landing on a neighbour, and the other two are untouched.
        EXPECT_EQ(linesAndTimes(edited.anchors), (Ties{{1, 10}, {5, 50}}));
    }
    {
        SCOPED_TRACE("an edited chorus line moves to the nearest repetition");
        const SheetSync last{sync.track, {tie(7, 70, "Sing it loud")}, {}, {}};
        const SheetSync edited = last.resolved(
            LyricSheet("[Verse]\n[G]One line\n[D]Two line\n" + chorus + "\n\n" + chorus + "\n\nchanged"));
        EXPECT_EQ(linesAndTimes(edited.anchors), (Ties{{5, 70}}));
        const SheetSync edited2 = SheetSync{sync.track, {tie(6, 50, "Sing it loud")}, {}, {}}.resolved(
            LyricSheet("[Verse]\n[G]One line\n[D]Two line\n" + chorus + "\n\nchanged\n\n" + chorus));
        EXPECT_EQ(linesAndTimes(edited2.anchors), (Ties{{7, 50}}));
    }
    {
        SCOPED_TRACE("canonically equal words count as the same line");
        // The stored word ends in a plain e followed by a combining accent, the sheet has the
        // single accented letter. The bytes differ, so a plain string comparison would lose the
        // tie.
        SheetSync accented{sync.track, {tie(1, 10, "cafe\u0301")}, {}, {}};
        const SheetSync moved = accented.resolved(LyricSheet("\n\n[G]caf\u00e9"));
        EXPECT_EQ(linesAndTimes(moved.anchors), (Ties{{2, 10}}));
    }
}

TEST(SheetSync, ResolvedDropsOutOfStepTiesAndAnchoredSuggestions) {
    const LyricSheet sheet("[G]aaa\n[G]bbb\n[G]ccc\n[G]ddd");
    SheetSync sync;
    // Stored out of step: line 2 at 5 s after line 0 at 10 s; the later one in stored order goes.
    sync.anchors = {tie(0, 10, "aaa"), tie(2, 5, "ccc"), tie(3, 30, "ddd")};
    sync.suggestions = {tie(1, 20, "bbb"), tie(3, 35, "ddd")};
    const SheetSync resolved = sync.resolved(sheet);
    EXPECT_EQ(linesAndTimes(resolved.anchors), (Ties{{0, 10}, {3, 30}}));
    EXPECT_EQ(linesAndTimes(resolved.suggestions), (Ties{{1, 20}}));
}

TEST(SheetSync, ResolvedTabTiesFollowTabLines) {
    const std::string tab = "e|---0---|\nB|---1---|\nG|---0---|";
    SheetSync sync;
    sync.anchors = {tie(2, 10, "♪tab")};
    // The old tab line now holds words; the nearest tab line takes the tie.
    const LyricSheet sheet(tab + "\n\n[G]words\n\n\n\n\n" + tab);
    // Makes sure that the rows are read as a tab; otherwise the marker text would have no line to
    // match.
    ASSERT_NE(sheet.lines.front().tab(), nullptr);
    const SheetSync moved = sync.resolved(sheet);
    EXPECT_EQ(linesAndTimes(moved.anchors), (Ties{{0, 10}}));
}

// Cutting at 12 s takes 12 off each time: 30 becomes 18 and 40 becomes 28. A tie exactly at the
// cut stays at 0, while those at 10 s and 11 s are gone.
TEST(SheetSync, CutShiftsTimesAndDropsTiesBeforeTheNewStart) {
    SheetSync sync;
    sync.track = "/a.wav";
    sync.match = 0.7;
    sync.anchors = {tie(1, 10), tie(2, 12), tie(3, 30)};
    sync.suggestions = {tie(4, 11), tie(5, 40)};
    const SheetSync cut = sync.cut(12);
    EXPECT_EQ(linesAndTimes(cut.anchors), (Ties{{2, 0}, {3, 18}}));
    EXPECT_EQ(linesAndTimes(cut.suggestions), (Ties{{5, 28}}));
    EXPECT_EQ(cut.track, "/a.wav");
    EXPECT_EQ(cut.match, 0.7);
    // The track path changes only when one is passed, for a cut saved as a new recording. A start
    // that is not a number leaves the whole object unchanged.
    EXPECT_EQ(sync.cut(1, std::string("/b.wav")).track, "/b.wav");
    EXPECT_EQ(sync.cut(std::numeric_limits<double>::quiet_NaN()), sync);
}

TEST(SheetSyncJson, RoundTripAndPresence) {
    SheetSync sync;
    sync.track = "/t.flac";
    // The anchor has a cell and no confidence, the suggestion a confidence and no cell, so each
    // optional key is seen both written and left out.
    sync.anchors = {SyncAnchor{3, "la", 2, 12.5, Source::lyrics, std::nullopt}};
    sync.suggestions = {SyncAnchor{5, "lo", std::nullopt, 20, Source::chords, 0.8}};
    const nlohmann::json j = sync;
    EXPECT_FALSE(j.contains("match"));
    EXPECT_FALSE(j["anchors"][0].contains("confidence"));
    EXPECT_EQ(j["anchors"][0]["cell"], 2);
    EXPECT_FALSE(j["suggestions"][0].contains("cell"));
    EXPECT_EQ(j["suggestions"][0]["source"], "chords");
    EXPECT_EQ(j.get<SheetSync>(), sync);

    // The plain json type sorts its keys, which would hide the writing order. The ordered type
    // keeps it, so this exact text fixes the key order, and 20 must come out as 20.0.
    const nlohmann::ordered_json ordered = sync;
    EXPECT_EQ(ordered.dump(), R"({"track":"/t.flac","anchors":[{"line":3,"text":"la","cell":2,"time":12.5,)"
                              R"("source":"lyrics"}],"suggestions":[{"line":5,"text":"lo","time":20.0,)"
                              R"("source":"chords","confidence":0.8}]})");
}

TEST(SheetSyncJson, StrictReading) {
    // Shows what is tolerated: a whole number as a time, null for an optional value, and an
    // unknown key.
    const std::string good = R"({"track":"/t","anchors":[{"line":1,"text":"x","time":3,"source":"tapped"}],
                                 "suggestions":[],"match":null,"extra":1})";
    EXPECT_NO_THROW(nlohmann::json::parse(good).get<SheetSync>());
    // Each text has one fault: an unknown source, a null list, no track, a fractional line, a line
    // too big for 32 bits, a time in quotes, and an object in place of a list. The big line must
    // be refused, not wrapped round to 0.
    const char* bad[] = {
        R"({"track":"/t","anchors":[{"line":1,"text":"x","time":3,"source":"heard"}],"suggestions":[]})",
        R"({"track":"/t","anchors":[],"suggestions":null})",
        R"({"anchors":[],"suggestions":[]})",
        R"({"track":"/t","anchors":[{"line":1.5,"text":"x","time":3,"source":"tapped"}],"suggestions":[]})",
        R"({"track":"/t","anchors":[{"line":4294967296,"text":"x","time":3,"source":"tapped"}],"suggestions":[]})",
        R"({"track":"/t","anchors":[{"line":1,"text":"x","time":"3","source":"tapped"}],"suggestions":[]})",
        R"({"track":"/t","anchors":{},"suggestions":[]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The library's base exception type is expected, so a caller needs one catch for bad
        // values and missing keys alike.
        EXPECT_THROW(nlohmann::json::parse(text).get<SheetSync>(), nlohmann::json::exception);
    }
}

TEST(SheetSyncJson, NonFiniteNumbersAreNeverWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SheetSync sync;
    sync.match = nan;
    sync.anchors = {SyncAnchor{1, "a", {}, nan, Source::tapped, {}},
                    SyncAnchor{2, "b", {}, 4, Source::chords, nan}};
    const nlohmann::json j = sync;
    // The trip through text matters: a json value in memory can hold NaN, but dump writes it as
    // null, and a null time could not be read back.
    const SheetSync back = nlohmann::json::parse(j.dump()).get<SheetSync>();
    EXPECT_EQ(back.match, std::nullopt);
    // A tie without a usable time is left out as a whole, while a bad confidence or match loses
    // just that value.
    ASSERT_EQ(back.anchors.size(), 1u);
    EXPECT_EQ(back.anchors[0].line, 2);
    EXPECT_EQ(back.anchors[0].confidence, std::nullopt);
}

} // namespace
