/*
 * Checks the built-in instrument tunings, the lookup by id, the pitch calculations on a tuning and
 * its JSON form. Notes are numbers in semitones with 60 as middle C, and strings are addressed by
 * their index in the notes list, which need not rise in pitch. Many tests take the first tuning of
 * an instrument as its standard one, a rule the table test enforces. The JSON tests feed the same
 * tables through writing and reading, then confirm that malformed records throw.
 */
#include "notation/Tuning.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <set>
#include <string>

namespace {

using fv::TunerInstrument;
using fv::Tuning;

TEST(Tunings, BuiltInTables) {
    EXPECT_EQ(fv::tunings(TunerInstrument::guitar).size(), 14u);
    EXPECT_EQ(fv::tunings(TunerInstrument::bass).size(), 8u);
    EXPECT_EQ(fv::tunings(TunerInstrument::ukulele).size(), 4u);
    int flatTunings = 0;
    for (TunerInstrument instrument : fv::kTunerInstruments) {
        // A new set for each instrument, because an id has to be unique only within its own:
        // "baritone" exists for guitar and for ukulele.
        std::set<std::string> ids;
        for (const Tuning& t : fv::tunings(instrument)) {
            EXPECT_TRUE(ids.insert(t.id).second) << t.id;
            // The JSON reader refuses notes outside 0 to 127, so a built-in tuning beyond them
            // could not be read back.
            for (int n : t.notes) {
                EXPECT_GE(n, 0);
                EXPECT_LE(n, 127);
            }
            if (t.flats) {
                ++flatTunings;
                EXPECT_EQ(t.id, "half-down");
            }
        }
        EXPECT_EQ(fv::tunings(instrument).front().id, "standard");
    }
    EXPECT_EQ(flatTunings, 2);
    // Tied to the position in the table: putting another tuning before the seven-string one breaks
    // this check.
    EXPECT_EQ(fv::tunings(TunerInstrument::guitar)[13].notes.size(), 7u);
}

TEST(Tunings, LookUpById) {
    // The chromatic tuning can be looked up through an instrument, though it has no strings of its
    // own.
    EXPECT_EQ(fv::tuning(TunerInstrument::bass, "chromatic"), Tuning::chromatic());
    EXPECT_FALSE(fv::tuning(TunerInstrument::bass, "dadgad").has_value());
    EXPECT_EQ(fv::tuning(TunerInstrument::guitar, "baritone")->name, "Baritone (B Standard)");
    EXPECT_EQ(fv::tuning(TunerInstrument::ukulele, "baritone")->name, "Baritone");
    EXPECT_EQ(fv::tuning(TunerInstrument::guitar, "drop-d")->notes.front(), 38);
    EXPECT_FALSE(fv::tuning(TunerInstrument::guitar, "").has_value());
}

TEST(Tunings, Instruments) {
    // Names must survive the way to text and back. The match is exact, so "Guitar" with a capital
    // is unknown.
    for (TunerInstrument i : fv::kTunerInstruments)
        EXPECT_EQ(fv::tunerInstrument(fv::rawValue(i)), i);
    EXPECT_EQ(fv::rawValue(TunerInstrument::ukulele), "ukulele");
    EXPECT_FALSE(fv::tunerInstrument("Guitar").has_value());
    EXPECT_EQ(nlohmann::json(TunerInstrument::bass).dump(), "\"bass\"");
    EXPECT_EQ(nlohmann::json::parse("\"guitar\"").get<TunerInstrument>(), TunerInstrument::guitar);
    EXPECT_THROW(nlohmann::json::parse("\"banjo\"").get<TunerInstrument>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse("1").get<TunerInstrument>(), nlohmann::json::exception);
}

TEST(Tunings, ChromaticListensToEverything) {
    const Tuning& c = Tuning::chromatic();
    EXPECT_EQ(c.id, "chromatic");
    EXPECT_EQ(c.summary(), "Any note");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(c.listeningRange(), (fv::FrequencyRange{25, 1500}));
    EXPECT_FALSE(c.nearestString(60).has_value());
}

TEST(Tunings, ListeningRange) {
    const auto guitar = fv::tunings(TunerInstrument::guitar).front().listeningRange();
    // The band starts an octave below the lowest string: E2 is 82.4069 Hz, half of which is
    // 41.2034. It never starts below 25, which is where the five-string bass ends up.
    EXPECT_NEAR(guitar.low, 41.2034, 1e-3);
    EXPECT_EQ(guitar.high, 1500);
    EXPECT_EQ(fv::tuning(TunerInstrument::bass, "five")->listeningRange().low, 25);
    // Ukulele standard is re-entrant: the lowest note (60) is not the first string.
    EXPECT_NEAR(fv::tunings(TunerInstrument::ukulele).front().listeningRange().low, 261.6256 / 2, 1e-3);
    // However high or odd a custom tuning, the band never turns upside down.
    for (int n : {0, 60, 100, 102, 103, 110, 127, INT_MAX, INT_MIN}) {
        // Notes 102 and 103 lie on either side of the upper limit: half their frequencies are
        // about 1,480 and 1,568 Hz, and the second has to be held at 1,500. The two extreme
        // integers check that the calculation copes with any int.
        SCOPED_TRACE(n);
        const auto r = Tuning{"c", "Custom", {n}, false}.listeningRange();
        EXPECT_LE(r.low, r.high);
        EXPECT_GE(r.low, 25);
        EXPECT_EQ(r.high, 1500);
    }
    EXPECT_EQ((Tuning{"c", "Custom", {127}, false}).listeningRange().low, 1500);
}

TEST(Tunings, NearestString) {
    const Tuning& guitar = fv::tunings(TunerInstrument::guitar).front();
    // 47.5 lies midway between the strings at 45 and 50.
    EXPECT_EQ(guitar.nearestString(47.5), 1) << "a tie goes to the lower index";
    EXPECT_EQ(guitar.nearestString(63.7), 5);
    EXPECT_EQ(guitar.nearestString(-20), 0);
    EXPECT_EQ(fv::tunings(TunerInstrument::ukulele).front().nearestString(70), 3);
    // The ukulele strings are 67, 60, 64, 69, so 66.6 belongs to index 0. A search that assumed
    // rising notes would miss it.
    EXPECT_EQ(fv::tunings(TunerInstrument::ukulele).front().nearestString(66.6), 0);
}

TEST(Tunings, SummaryAndLabels) {
    EXPECT_EQ(fv::tunings(TunerInstrument::guitar).front().summary(), "E A D G B E");
    EXPECT_EQ(fv::tuning(TunerInstrument::guitar, "half-down")->summary(),
              "E\u266D A\u266D D\u266D G\u266D B\u266D E\u266D");
    EXPECT_EQ(fv::tunings(TunerInstrument::ukulele).front().summary(), "G C E A");
    // The octave is the note divided by 12, rounded down, minus 1: 69 gives 5 - 1 = 4. For -1 the
    // rounding must go down to -1, giving octave -2; rounding toward zero would give -1.
    const std::tuple<int, bool, const char*> labels[] = {
        {40, false, "E2"}, {69, false, "A4"}, {61, true, "D\u266D4"}, {61, false, "C\u266F4"},
        {60, false, "C4"}, {0, false, "C-1"}, {127, false, "G9"},     {-1, false, "B-2"},
    };
    for (const auto& [note, flats, label] : labels)
        EXPECT_EQ(fv::Pitch::label(note, flats), label);
    EXPECT_EQ((Tuning{"x", "X", {-1, -13}, false}).summary(), "B B");
}

TEST(TuningJson, RoundTrip) {
    for (TunerInstrument i : fv::kTunerInstruments)
        for (const Tuning& t : fv::tunings(i))
            EXPECT_EQ(nlohmann::json(t).get<Tuning>(), t);
    EXPECT_EQ(nlohmann::json(Tuning::chromatic()).get<Tuning>(), Tuning::chromatic());
    // The keys come out in alphabetical order because the default nlohmann object is a sorted map,
    // not because they were written that way.
    EXPECT_EQ(nlohmann::json(Tuning::chromatic()).dump(),
              R"({"flats":false,"id":"chromatic","name":"Chromatic","notes":[]})");
    const auto extra = nlohmann::json::parse(R"({"id":"a","name":"A","notes":[40],"flats":true,"more":1})");
    EXPECT_EQ(extra.get<Tuning>(), (Tuning{"a", "A", {40}, true}));
}

TEST(TuningJson, RejectsBadRecords) {
    // The first four rows each lack one required field; the others have a bad value or are no
    // object. The huge number must be checked before it is narrowed to int, and 40.5 needs a type
    // check, since a plain conversion would quietly make it 40.
    const char* cases[] = {
        R"({"id":"a","name":"A","notes":[40]})",
        R"({"name":"A","notes":[40],"flats":false})",
        R"({"id":"a","notes":[40],"flats":false})",
        R"({"id":"a","name":"A","flats":false})",
        R"({"id":"a","name":"A","notes":[128],"flats":false})",
        R"({"id":"a","name":"A","notes":[40,-1],"flats":false})",
        R"({"id":"a","name":"A","notes":[18446744073709551615],"flats":false})",
        R"({"id":"a","name":"A","notes":[40.5],"flats":false})",
        R"({"id":"a","name":"A","notes":["40"],"flats":false})",
        R"({"id":"a","name":"A","notes":40,"flats":false})",
        R"({"id":"a","name":"A","notes":[40],"flats":"no"})",
        R"({"id":"a","name":"A","notes":[40],"flats":0})",
        R"({"id":1,"name":"A","notes":[40],"flats":false})",
        R"(["a"])",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        // Syntax errors throw the same base exception, so a new row must be valid JSON or it
        // passes without ever reaching the conversion.
        EXPECT_THROW(nlohmann::json::parse(c).get<Tuning>(), nlohmann::json::exception);
    }
}

} // namespace
