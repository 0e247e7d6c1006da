/*
 * Checks the fixed table of chord qualities, its grouping for the picker and the lookup that turns
 * a typed suffix into a row. Lookup returns pointers into the table, so several tests compare
 * addresses to prove that the very row was found. Row order matters: the groups must run through
 * the table in sequence, and some rows are checked by index, so inserting a row means updating
 * those numbers and the counts.
 */
#include "notation/ChordQuality.h"
#include "notation/Chord.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using fv::ChordQuality;

TEST(ChordQualityTable, RowsAreWellFormed) {
    const auto& all = ChordQuality::all();
    ASSERT_EQ(all.size(), 41u);
    std::set<std::string> suffixes;
    for (const ChordQuality& q : all) {
        SCOPED_TRACE(q.suffix);
        // Lookup keys are lower case, so two suffixes that differ only in capitals would compete
        // for one key.
        EXPECT_TRUE(suffixes.insert(fv::text::toLower(q.suffix)).second)
            << "suffixes must differ in lower case";
        ASSERT_FALSE(q.intervals.empty());
        EXPECT_EQ(q.intervals.front(), 0);
        for (std::size_t i = 1; i < q.intervals.size(); ++i)
            EXPECT_LT(q.intervals[i - 1], q.intervals[i]);
        // Intervals are semitones above the root in rising order; 21 is the thirteenth, an octave
        // (12) plus a major sixth (9).
        EXPECT_LE(q.intervals.back(), 21);
        EXPECT_FALSE(q.name.empty());
        // Every canonical suffix survives normalisation and finds its own row.
        EXPECT_EQ(ChordQuality::lookup(fv::Chord::normalize(q.suffix)), &q);
    }
    EXPECT_EQ(all[0].name, "major");
    EXPECT_EQ(all[26].suffix, "11");
    EXPECT_EQ(all[26].intervals, (std::vector<int>{0, 7, 10, 14, 17})) << "the 11th has no third";
    EXPECT_EQ(all[40].suffix, "7alt");
}

TEST(ChordQualityTable, GroupsInPickerOrder) {
    const auto& groups = ChordQuality::groups();
    ASSERT_EQ(groups.size(), 5u);
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"Triads", 7}, {"Sixths & adds", 7}, {"Sevenths", 8}, {"Extended", 9}, {"Altered", 10}};
    std::size_t total = 0, row = 0;
    // The row counter runs on across groups, so each group must continue where the last one ended:
    // Extended starts at 7 + 7 + 8 = 22, which places the "11" of row 26 in it.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].name, expected[g].first);
        EXPECT_EQ(groups[g].qualities.size(), expected[g].second);
        for (const ChordQuality& q : groups[g].qualities)
            EXPECT_EQ(q, ChordQuality::all()[row++]);
        total += groups[g].qualities.size();
    }
    EXPECT_EQ(total, 41u);
}

TEST(ChordQualityLookup, CanonicalSuffixesAndAliases) {
    // A sign depends on its place: "7+9" means a sharp ninth and "7-13" a flat thirteenth, but the
    // plus in "m+7" stands for a major seventh.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"maj", ""},         {"major", ""},         {"m", "m"},
        {"mmaj7", "mMaj7"}, {"m/maj7", "mMaj7"}, {"mm7", "mMaj7"},      {"m+7", "mMaj7"},
        {"sus", "sus4"},    {"4", "sus4"},       {"2", "sus2"},         {"11sus", "9sus4"},
        {"7#9", "7#9"},     {"7+9", "7#9"},      {"69", "6/9"},         {"6add9", "6/9"},
        {"alt", "7alt"},    {"+", "aug"},        {"dimm7", "m7b5"},     {"maj#11", "maj7#11"},
        {"dom13", "13"},    {"7-13", "7b13"},    {"augmaj7", "maj7#5"},
    };
    for (const auto& [key, suffix] : cases) {
        SCOPED_TRACE(key);
        const ChordQuality* q = ChordQuality::lookup(key);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->suffix, suffix);
    }
    EXPECT_EQ(ChordQuality::lookup("7#9"), &ChordQuality::all()[34]);
    // Even the canonical "mMaj7" is not found as written, so callers must normalise first. Lookup
    // does not trim either, which is why " m" fails.
    for (const char* unknown : {"M7", "mMaj7", "xyz", "7#", " m"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(ChordQuality::lookup(unknown), nullptr) << "keys are lower case and exact";
    }
}

TEST(ChordQualityLookup, FirstUseFromManyThreads) {
    std::vector<std::thread> threads;
    // Sized before any thread starts, so the vector never reallocates and each thread writes only
    // its own element. The results are read after all joins.
    std::vector<const ChordQuality*> seen(8, nullptr);
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = ChordQuality::lookup("m7b5"); });
    for (auto& th : threads)
        th.join();
    for (const ChordQuality* q : seen)
        EXPECT_EQ(q, &ChordQuality::all()[19]);
}

} // namespace
