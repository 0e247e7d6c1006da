/*
 * Checks the parameter table, the factory presets and the codes that pack an effect order into one
 * float, as exact values that an edit must not change unnoticed. The table tests read rows both
 * through vn::paramInfo and through the C function vn_param_get_info, so the two views are held to
 * the same keys. The preset tests expand a preset into one float per parameter id and judge the
 * result against the table's ranges and defaults. The order tests encode and decode permutations,
 * including the default orders that the table and the presets carry. No state is shared between
 * tests, so they can run in any order.
 */
#include "Params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Walks the table by id and holds each row to the rules that apply whatever its meaning: a unique
// key, a non-empty range and a default inside it. The trace adds the row's key to a failure, since
// the expectations themselves show only numbers.
TEST(ParamTable, RowsAreUniqueAndConsistent) {
    std::set<std::string> keys;
    for (int id = 0; id < vn::kParamCount; ++id) {
        const vn_param_info& row = vn::paramInfo(id);
        SCOPED_TRACE(row.key);
        // insert reports false in second when the key is already in the set, so the failure falls
        // on the later of two equal rows.
        EXPECT_TRUE(keys.insert(row.key).second) << "duplicate key";
        EXPECT_LT(row.min, row.max);
        EXPECT_GE(row.defaultValue, row.min);
        EXPECT_LE(row.defaultValue, row.max);
        EXPECT_GE(row.kind, 0);
        EXPECT_LE(row.kind, 3);
        // A switch spans exactly 0 to 1, so that the halfway threshold tested through switchOn
        // lies in the middle of its range.
        if (row.kind == vn::kOnOff) {
            EXPECT_EQ(row.min, 0.0f);
            EXPECT_EQ(row.max, 1.0f);
        }
        if (row.isLog) {
            EXPECT_GT(row.min, 0.0f) << "a log range must stay above 0";
        }
    }
    // Pins the literal count that the preset buffers below also use; adding a parameter means
    // changing this number and those arrays together.
    EXPECT_EQ(keys.size(), 77u);
}

// Literal numbers stand here instead of the VN_PARAM names on purpose of coverage: a row and its
// enumerator inserted at the same place would still agree with each other, but every later id
// would shift and fail here.
TEST(ParamTable, NamedRowsSitAtTheirIds) {
    struct Case {
        int id;
        const char* key;
        const char* name;
        const char* unit;
    };
    const Case cases[] = {
        {0, "input.gain", "Input", "dB"},        {1, "output.level", "Master", "dB"},
        {28, "amp.model", "Channel", ""},        {39, "cab.highcut", "High Cut", "Hz"},
        {65, "order.stomps", "Stomp Order", ""}, {69, "tuner.mute", "Tuner Mute", ""},
        {76, "octave.dry", "Dry", ""},
    };
    for (const auto& c : cases) {
        const vn_param_info row = vn_param_get_info(c.id);
        EXPECT_STREQ(row.key, c.key);
        EXPECT_STREQ(row.name, c.name);
        EXPECT_STREQ(row.unit, c.unit);
    }
}

// Ties each enumerator to its key, which catches a table row moved without its enumerator, or the
// reverse.
TEST(ParamTable, EveryIdSitsOnTheRowOfItsKey) {
    struct Case {
        vn_param_id id;
        const char* key;
    };
    const Case cases[] = {
        {VN_PARAM_INPUT_GAIN, "input.gain"},
        {VN_PARAM_OUTPUT_LEVEL, "output.level"},
        {VN_PARAM_GATE_ON, "gate.on"},
        {VN_PARAM_GATE_THRESHOLD, "gate.threshold"},
        {VN_PARAM_GATE_RELEASE, "gate.release"},
        {VN_PARAM_WAH_ON, "wah.on"},
        {VN_PARAM_WAH_MODE, "wah.mode"},
        {VN_PARAM_WAH_POSITION, "wah.position"},
        {VN_PARAM_WAH_SENS, "wah.sens"},
        {VN_PARAM_WAH_RESO, "wah.reso"},
        {VN_PARAM_COMP_ON, "comp.on"},
        {VN_PARAM_COMP_SUSTAIN, "comp.sustain"},
        {VN_PARAM_COMP_ATTACK, "comp.attack"},
        {VN_PARAM_COMP_LEVEL, "comp.level"},
        {VN_PARAM_COMP_BLEND, "comp.blend"},
        {VN_PARAM_OD_ON, "od.on"},
        {VN_PARAM_OD_DRIVE, "od.drive"},
        {VN_PARAM_OD_TONE, "od.tone"},
        {VN_PARAM_OD_LEVEL, "od.level"},
        {VN_PARAM_DIST_ON, "dist.on"},
        {VN_PARAM_DIST_GAIN, "dist.gain"},
        {VN_PARAM_DIST_TONE, "dist.tone"},
        {VN_PARAM_DIST_LEVEL, "dist.level"},
        {VN_PARAM_FUZZ_ON, "fuzz.on"},
        {VN_PARAM_FUZZ_FUZZ, "fuzz.fuzz"},
        {VN_PARAM_FUZZ_TONE, "fuzz.tone"},
        {VN_PARAM_FUZZ_LEVEL, "fuzz.level"},
        {VN_PARAM_AMP_ON, "amp.on"},
        {VN_PARAM_AMP_MODEL, "amp.model"},
        {VN_PARAM_AMP_GAIN, "amp.gain"},
        {VN_PARAM_AMP_BASS, "amp.bass"},
        {VN_PARAM_AMP_MID, "amp.mid"},
        {VN_PARAM_AMP_TREBLE, "amp.treble"},
        {VN_PARAM_AMP_PRESENCE, "amp.presence"},
        {VN_PARAM_AMP_MASTER, "amp.master"},
        {VN_PARAM_CAB_ON, "cab.on"},
        {VN_PARAM_CAB_MODEL, "cab.model"},
        {VN_PARAM_CAB_MIC, "cab.mic"},
        {VN_PARAM_CAB_LOWCUT, "cab.lowcut"},
        {VN_PARAM_CAB_HIGHCUT, "cab.highcut"},
        {VN_PARAM_EQ_ON, "eq.on"},
        {VN_PARAM_EQ_BAND1, "eq.band1"},
        {VN_PARAM_EQ_BAND2, "eq.band2"},
        {VN_PARAM_EQ_BAND3, "eq.band3"},
        {VN_PARAM_EQ_BAND4, "eq.band4"},
        {VN_PARAM_EQ_BAND5, "eq.band5"},
        {VN_PARAM_EQ_LEVEL, "eq.level"},
        {VN_PARAM_MOD_ON, "mod.on"},
        {VN_PARAM_MOD_MODE, "mod.mode"},
        {VN_PARAM_MOD_RATE, "mod.rate"},
        {VN_PARAM_MOD_DEPTH, "mod.depth"},
        {VN_PARAM_MOD_MIX, "mod.mix"},
        {VN_PARAM_MOD_FEEDBACK, "mod.feedback"},
        {VN_PARAM_DELAY_ON, "delay.on"},
        {VN_PARAM_DELAY_MODE, "delay.mode"},
        {VN_PARAM_DELAY_TIME, "delay.time"},
        {VN_PARAM_DELAY_FEEDBACK, "delay.feedback"},
        {VN_PARAM_DELAY_MIX, "delay.mix"},
        {VN_PARAM_DELAY_TONE, "delay.tone"},
        {VN_PARAM_REVERB_ON, "reverb.on"},
        {VN_PARAM_REVERB_TYPE, "reverb.type"},
        {VN_PARAM_REVERB_MIX, "reverb.mix"},
        {VN_PARAM_REVERB_DECAY, "reverb.decay"},
        {VN_PARAM_REVERB_PREDELAY, "reverb.predelay"},
        {VN_PARAM_REVERB_TONE, "reverb.tone"},
        {VN_PARAM_ORDER_STOMPS, "order.stomps"},
        {VN_PARAM_ORDER_FX, "order.fx"},
        {VN_PARAM_LOOPER_LEVEL, "looper.level"},
        {VN_PARAM_TRACK_LEVEL, "track.level"},
        {VN_PARAM_TUNER_MUTE, "tuner.mute"},
        {VN_PARAM_BOOST_ON, "boost.on"},
        {VN_PARAM_BOOST_GAIN, "boost.gain"},
        {VN_PARAM_BOOST_TONE, "boost.tone"},
        {VN_PARAM_OCTAVE_ON, "octave.on"},
        {VN_PARAM_OCTAVE_SUB, "octave.sub"},
        {VN_PARAM_OCTAVE_UP, "octave.up"},
        {VN_PARAM_OCTAVE_DRY, "octave.dry"},
    };
    // A parameter added without an entry above stops the build instead of going untested.
    static_assert(std::size(cases) == vn::kParamCount);
    for (const Case& c : cases) {
        EXPECT_STREQ(vn::paramInfo(c.id).key, c.key) << "id " << static_cast<int>(c.id);
        EXPECT_STREQ(vn_param_get_info(c.id).key, c.key);
    }
}

TEST(ParamTable, ChoiceMaximaAndOrderDefaults) {
    // Listed in id order, because the loop below pairs the nth choice row it meets with the nth
    // entry. The maximum is the highest index: 6 for mod.mode agrees with the modes 0 to 6 that
    // the modulation tests run through.
    const std::vector<std::pair<const char*, float>> choices = {{"wah.mode", 1},   {"amp.model", 9},
                                                                {"cab.model", 7},  {"mod.mode", 6},
                                                                {"delay.mode", 4}, {"reverb.type", 4}};
    int seen = 0;
    for (int id = 0; id < vn::kParamCount; ++id) {
        const vn_param_info& row = vn::paramInfo(id);
        if (row.kind != vn::kChoice) continue;
        // Must come before choices[seen]: a seventh choice row would otherwise index past the end
        // of the vector.
        ASSERT_LT(seen, 6);
        EXPECT_STREQ(row.key, choices[seen].first);
        EXPECT_EQ(row.max, choices[seen].second);
        ++seen;
    }
    // Catches too few choice rows, which the check inside the loop cannot see.
    EXPECT_EQ(seen, 6);
    EXPECT_EQ(vn::paramInfo(VN_PARAM_ORDER_STOMPS).defaultValue, 460005.0f);
    // The largest seven-digit base-eight code, 8^7 - 1; the four-digit limit below is 8^4 - 1 =
    // 4095. Both are under 2^24, so a float holds every code up to them exactly.
    EXPECT_EQ(vn::paramInfo(VN_PARAM_ORDER_STOMPS).max, 2097151.0f);
    EXPECT_EQ(vn::paramInfo(VN_PARAM_ORDER_FX).defaultValue, 83.0f);
    EXPECT_EQ(vn::paramInfo(VN_PARAM_ORDER_FX).max, 4095.0f);
}

TEST(ParamTable, OutOfRangeIdsClamp) {
    EXPECT_STREQ(vn_param_get_info(-5).key, "input.gain");
    // The last id is 76, so 77 is the first one past the end.
    EXPECT_STREQ(vn_param_get_info(77).key, "octave.dry");
    EXPECT_STREQ(vn_param_get_info(1000).key, "octave.dry");
}

// Choices round to the nearest index with 2.5 going up to 3, and NAN falls back to 0. A switch is
// on only strictly above one half, so 0.5 itself is off.
TEST(ParamTable, SteppedValuesReadAsTheEngineReadsThem) {
    EXPECT_EQ(vn::choiceIndex(2.4f), 2);
    EXPECT_EQ(vn::choiceIndex(2.5f), 3);
    EXPECT_EQ(vn::choiceIndex(0.0f), 0);
    EXPECT_EQ(vn::choiceIndex(NAN), 0);
    EXPECT_FALSE(vn::switchOn(0.5f));
    EXPECT_TRUE(vn::switchOn(0.51f));
}

TEST(ParamTable, ClampKeepsValuesInRangeAndRefusesNonFinite) {
    EXPECT_EQ(vn::clampToRange(VN_PARAM_INPUT_GAIN, 100.0f), 24.0f);
    EXPECT_EQ(vn::clampToRange(VN_PARAM_INPUT_GAIN, -100.0f), -24.0f);
    // An ordinary clamp can let NAN through, as its comparisons are false. INFINITY must give the
    // same -6 as NAN, so a non-finite input is not treated as a very large level.
    EXPECT_EQ(vn::clampToRange(VN_PARAM_OUTPUT_LEVEL, NAN), -6.0f);
    EXPECT_EQ(vn::clampToRange(VN_PARAM_OUTPUT_LEVEL, INFINITY), -6.0f);
}

// Indices outside 0 to 23 take the nearest end, as parameter ids do.
TEST(FactoryPresets, CountNamesAndClamping) {
    EXPECT_EQ(vn_factory_preset_count(), 24);
    EXPECT_STREQ(vn_factory_preset_name(0), "Clean Sparkle");
    EXPECT_STREQ(vn_factory_preset_name(-1), "Clean Sparkle");
    EXPECT_STREQ(vn_factory_preset_name(23), "Cathedral Pad");
    EXPECT_STREQ(vn_factory_preset_name(24), "Cathedral Pad");
    std::set<std::string> names;
    for (int i = 0; i < 24; ++i)
        names.insert(vn_factory_preset_name(i));
    EXPECT_EQ(names.size(), 24u);
}

TEST(FactoryPresets, OverrideOnlyRowsThatPresetsStore) {
    for (int p = 0; p < vn_factory_preset_count(); ++p) {
        // Receives one value per parameter id, so its length has to match the table's row count.
        float values[77];
        vn_factory_preset_values(p, values);
        SCOPED_TRACE(vn_factory_preset_name(p));
        for (int id = 0; id < 77; ++id) {
            const vn_param_info& row = vn::paramInfo(id);
            EXPECT_GE(values[id], row.min) << row.key;
            EXPECT_LE(values[id], row.max) << row.key;
            // A row marked as not stored in presets must come out at its default, so a recipe
            // cannot carry a value for it by mistake.
            if (!row.inPresets) {
                EXPECT_EQ(values[id], row.defaultValue) << row.key;
            }
        }
        // Each factory preset keeps the default orders, the same two codes the table test expects.
        EXPECT_EQ(values[VN_PARAM_ORDER_STOMPS], 460005.0f);
        EXPECT_EQ(values[VN_PARAM_ORDER_FX], 83.0f);
    }
}

// Samples two recipes by value. Exact comparison works because the same decimal literal converts
// to the same float on both sides.
TEST(FactoryPresets, ValuesMatchTheirRecipes) {
    float sub[77];
    vn_factory_preset_values(21, sub);
    EXPECT_STREQ(vn_factory_preset_name(21), "Sub Octave Riff");
    EXPECT_EQ(sub[VN_PARAM_REVERB_ON], 0.0f);
    EXPECT_EQ(sub[VN_PARAM_OUTPUT_LEVEL], -6.0f);
    EXPECT_EQ(sub[VN_PARAM_OCTAVE_SUB], 0.75f);
    EXPECT_EQ(sub[VN_PARAM_OD_DRIVE], 0.4f);

    float cathedral[77];
    vn_factory_preset_values(23, cathedral);
    EXPECT_EQ(cathedral[VN_PARAM_REVERB_TYPE], 4.0f);
    EXPECT_EQ(cathedral[VN_PARAM_REVERB_DECAY], 7.0f);
    EXPECT_EQ(cathedral[VN_PARAM_DELAY_MODE], 4.0f);
    EXPECT_EQ(cathedral[VN_PARAM_CAB_LOWCUT], 50.0f); // not listed: the default

    // A null destination is ignored rather than written through.
    vn_factory_preset_values(0, nullptr);
}

TEST(OrderCode, EncodeIsBaseEightMostSignificantFirst) {
    const int32_t order[] = {3, 1, 0, 2};
    // Digits 3, 1, 0, 2 give 3 * 512 + 1 * 64 + 0 * 8 + 2 = 1602.
    EXPECT_EQ(vn_order_encode(order, 4), 1602.0f);
    const int32_t stomps[] = {1, 6, 0, 2, 3, 4, 5};
    EXPECT_EQ(vn_order_encode(stomps, 7), 460005.0f);
    // Without digits, whether the count is zero or negative, the code is 0.
    EXPECT_EQ(vn_order_encode(order, 0), 0.0f);
    EXPECT_EQ(vn_order_encode(order, -3), 0.0f);
}

struct DecodeCase {
    float code;
    int n;
    std::vector<int32_t> expected;
    // The expected return value; when it is false, expected still holds the identity, so a caller
    // has a usable order after a failure.
    bool ok;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase; without it a failing case would be shown as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.code << " with n = " << c.n;
}

class OrderDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(OrderDecode, GivesPermutationShorterPermutationOrIdentity) {
    const DecodeCase& c = GetParam();
    // -7 is no valid unit, so a slot the decoder leaves unwritten shows up in the comparison.
    std::vector<int32_t> out(static_cast<size_t>(c.n), -7);
    EXPECT_EQ(vn_order_decode(c.n, out.data(), c.code), c.ok);
    EXPECT_EQ(out, c.expected);
}

// With n = 5, 1602 reads as 03102, which repeats 0, so the four digits 3102 count and unit 4 is
// appended. With n = 4, 83 needs its leading zero: 0123 is the full identity, a success with the
// same output as a failure, which is why the return value is checked too. 228 is octal 344, with a
// digit above 3, and 27 is octal 33.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderDecode,
    ::testing::Values(DecodeCase{1602, 4, {3, 1, 0, 2}, true},    // full permutation
                      DecodeCase{1602, 5, {3, 1, 0, 2, 4}, true}, // shorter permutation, last unit appended
                      DecodeCase{460005, 7, {1, 6, 0, 2, 3, 4, 5}, true}, // the default stomp order
                      DecodeCase{
                          5349, 7, {0, 1, 2, 3, 4, 5, 6}, true}, // octal 12345: succeeds with six digits
                      DecodeCase{83, 4, {0, 1, 2, 3}, true}, DecodeCase{1672, 4, {3, 2, 1, 0}, true},
                      DecodeCase{8, 4, {1, 0, 2, 3}, true},    // octal 10: two digits, then 2 and 3
                      DecodeCase{228, 4, {0, 1, 2, 3}, false}, // a digit too large
                      DecodeCase{27, 4, {0, 1, 2, 3}, false},  // a repeated digit
                      DecodeCase{4095, 4, {0, 1, 2, 3}, false},
                      DecodeCase{0, 7, {0, 1, 2, 3, 4, 5, 6}, false}, DecodeCase{-1, 4, {0, 1, 2, 3}, false},
                      DecodeCase{NAN, 4, {0, 1, 2, 3}, false}, DecodeCase{INFINITY, 4, {0, 1, 2, 3}, false},
                      DecodeCase{1601.5f, 4, {3, 1, 0, 2}, true},  // rounds half away from zero
                      DecodeCase{1e30f, 4, {0, 1, 2, 3}, false})); // extra digits

// Starting sorted matters: next_permutation returns false once it wraps round to the sorted order,
// so the loop sees all 24 orders. Six of them begin with 0, whose leading zero the number itself
// cannot show and the decoder must restore from n.
TEST(OrderCode, DecodeRoundTripsEveryPermutationOfFour) {
    std::vector<int32_t> p = {0, 1, 2, 3};
    do {
        int32_t out[4];
        ASSERT_TRUE(vn_order_decode(4, out, vn_order_encode(p.data(), 4)));
        EXPECT_EQ(std::vector<int32_t>(out, out + 4), p);
    } while (std::next_permutation(p.begin(), p.end()));
}

} // namespace
