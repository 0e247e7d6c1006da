/*
 * Checks the parameter table, lookup by key, the text made from a value and its unit, the lists of
 * choice names, and the step from raw numbers to pedal kinds. The tests share no state and can run
 * in any order. One table of expected texts goes through one helper twice, first in the starting
 * locale and then under one with a decimal comma. The choice tests tie the length of a name list
 * to its parameter's range, so a name added without raising that maximum fails here.
 */
#include "rig/ParamInfo.h"
#include "CommaLocale.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

namespace {

using fv::ParamInfo;

TEST(ParamInfoTest, CatalogueMirrorsTheEngineTableInIdOrder) {
    const auto& all = ParamInfo::all();
    ASSERT_EQ(all.size(), 77u);
    QSet<QString> keys;
    for (size_t n = 0; n < all.size(); ++n) {
        EXPECT_EQ(all[n].id, n);
        EXPECT_FALSE(all[n].key.isEmpty());
        EXPECT_LE(all[n].min, all[n].defaultValue) << all[n].key.toStdString();
        EXPECT_LE(all[n].defaultValue, all[n].max) << all[n].key.toStdString();
        // A logarithm has no value at zero or below, so a row flagged this way needs a minimum
        // above zero.
        if (all[n].isLog) {
            EXPECT_GT(all[n].min, 0) << all[n].key.toStdString();
        }
        keys.insert(all[n].key);
    }
    // The set folds duplicates together, so a count below 77 means that two rows share a key and a
    // lookup by it could reach just one of them.
    EXPECT_EQ(keys.size(), 77);

    struct Row {
        vn_param_id id;
        const char* key;
        const char* unit;
        bool inPresets;
        bool isContinuous;
    };
    const Row rows[] = {
        {0, "input.gain", "dB", false, true},    {1, "output.level", "dB", false, true},
        {2, "gate.on", "", true, false},         {28, "amp.model", "", true, false},
        {36, "cab.model", "", true, false},      {55, "delay.time", "ms", true, true},
        {65, "order.stomps", "", true, false},   {66, "order.fx", "", true, false},
        {67, "looper.level", "dB", false, true}, {68, "track.level", "dB", false, true},
        {69, "tuner.mute", "", false, false},
    };
    for (const Row& row : rows) {
        // Indexing by id relies on a row's id being its position, which the loop above checks.
        const ParamInfo& info = all[row.id];
        EXPECT_EQ(info.key, QString::fromUtf8(row.key)) << row.id;
        EXPECT_EQ(info.unit, QString::fromUtf8(row.unit)) << row.key;
        EXPECT_EQ(info.inPresets, row.inPresets) << row.key;
        EXPECT_EQ(info.isContinuous, row.isContinuous) << row.key;
        // Compares addresses, not contents: the lookup must hand back the table's own row, not a
        // copy of it.
        ASSERT_EQ(ParamInfo::find(info.key), &info) << row.key;
    }
    EXPECT_EQ(ParamInfo::find(QStringLiteral("no.such")), nullptr);
    EXPECT_EQ(all[28].name, QStringLiteral("Channel"));
    EXPECT_TRUE(all[55].isLog);
}

struct FormatCase {
    const char* unit;
    float value;
    const char* text;
};
// The rows sit on both sides of the points where the text changes form. The form is picked from
// the value before rounding, so 999.6 ms stays in milliseconds as "1000 ms" while 1000 becomes
// "1.00 s". Exact ties go to the even digit: -0.25 gives -0.2 and 12.5 gives 12. Without a known
// unit the value is multiplied by ten, so 0.5 reads 5.0; units match by case, so "db" is unknown
// too.
const FormatCase kFormats[] = {
    {"dB", -59.9f, "-\u221E dB"}, {"dB", -80.0f, "-\u221E dB"},
    {"dB", -59.8f, "-59.8 dB"},   {"dB", -6.0f, "-6.0 dB"},
    {"dB", 0.0f, "+0.0 dB"},      {"dB", 3.0f, "+3.0 dB"},
    {"ms", 380.0f, "380 ms"},     {"ms", 999.6f, "1000 ms"},
    {"ms", 1000.0f, "1.00 s"},    {"ms", 1500.0f, "1.50 s"},
    {"s", 2.0f, "2.0 s"},         {"Hz", 0.8f, "0.80 Hz"},
    {"Hz", 9.99f, "9.99 Hz"},     {"Hz", 10.0f, "10 Hz"},
    {"Hz", 999.7f, "1000 Hz"},    {"Hz", 1000.0f, "1.0 kHz"},
    {"Hz", 12000.0f, "12.0 kHz"}, {"%", 0.35f, "35%"},
    {"%", 1.0f, "100%"},          {"", 0.5f, "5.0"},
    {"", 1.0f, "10.0"},           {"", 460005.0f, "4600050.0"},
    {"furlongs", 0.5f, "5.0"},    {"db", 3.0f, "30.0"},
    {"dB", -0.25f, "-0.2 dB"},    {"ms", 12.5f, "12 ms"},
};

void expectFormats() {
    for (const FormatCase& c : kFormats)
        EXPECT_EQ(ParamInfo::format(QString::fromUtf8(c.unit), c.value).toStdString(), c.text)
            << c.unit << " " << c.value;
}

TEST(ParamInfoTest, FormatByUnit) {
    expectFormats();

    // A row formats by its own unit.
    EXPECT_EQ(ParamInfo::find(QStringLiteral("delay.time"))->format(380), QStringLiteral("380 ms"));
    EXPECT_EQ(ParamInfo::find(QStringLiteral("reverb.mix"))->format(0.25f), QStringLiteral("25%"));
}

// The texts are the same under a locale that writes a decimal comma, as the environment may give the
// program whatever language its own texts are in.
TEST(ParamInfoTest, FormatIgnoresTheLocalesDecimalComma) {
    // The guard must exist before the texts are made, and the check for an active comma locale
    // keeps the test from passing without having tried one.
    fixtures::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale here: " << comma.whyNot();
    expectFormats();
}

TEST(ParamInfoTest, ChoiceTablesCoverEachChoiceParameter) {
    struct Table {
        const char* key;
        const QStringList& names;
    };
    const Table tables[] = {
        {"amp.model", fv::Choices::ampModels()},   {"cab.model", fv::Choices::cabModels()},
        {"delay.mode", fv::Choices::delayModes()}, {"reverb.type", fv::Choices::reverbTypes()},
        {"wah.mode", fv::Choices::wahModes()},     {"mod.mode", fv::Choices::modModeNames()},
    };
    for (const Table& t : tables) {
        const ParamInfo* info = ParamInfo::find(QString::fromUtf8(t.key));
        ASSERT_NE(info, nullptr) << t.key;
        EXPECT_EQ(info->min, 0) << t.key;
        // A choice value is an index into its list, so the list needs one name more than the
        // maximum: indices 0 to 9 take ten names.
        EXPECT_EQ(t.names.size(), static_cast<qsizetype>(info->max) + 1) << t.key;
    }
    EXPECT_EQ(fv::Choices::cabModels()[fv::Choices::kUserIRCabinet], QStringLiteral("User IR"));
    EXPECT_EQ(fv::Choices::cabModels()[0], QStringLiteral("1\u00D712 Open")); // a multiplication sign, not x
    EXPECT_EQ(fv::Choices::ampModels()[6], QStringLiteral("Jazz"));
}

TEST(ParamInfoTest, DisplayOrdersListEveryModelOnce) {
    std::vector<int> amps;
    for (const auto& row : fv::Choices::ampLayout)
        amps.insert(amps.end(), row.begin(), row.end());
    std::vector<int> cabs(fv::Choices::cabOrder.begin(), fv::Choices::cabOrder.end());
    // Has to come before the sort below, which loses the display order.
    EXPECT_EQ(cabs.back(), fv::Choices::kUserIRCabinet);
    std::sort(amps.begin(), amps.end());
    std::sort(cabs.begin(), cabs.end());
    // After sorting, a missing model leaves a gap and a repeated one appears twice, so one
    // comparison catches both.
    EXPECT_EQ(amps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(cabs, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(ParamInfoTest, KindsFromRawValues) {
    EXPECT_EQ(fv::stompKind(5), fv::StompKind::boost);
    EXPECT_EQ(fv::stompKind(0), fv::StompKind::wah);
    // The seven stomp kinds are numbered 0 to 6, so 7 and -1 are the nearest values that must give
    // no kind.
    EXPECT_EQ(fv::stompKind(7), std::nullopt);
    EXPECT_EQ(fv::stompKind(-1), std::nullopt);
    EXPECT_EQ(fv::effectKind(3), fv::EffectKind::reverb);
    EXPECT_EQ(fv::effectKind(4), std::nullopt);
    for (size_t i = 0; i < fv::kAllStompKinds.size(); ++i)
        EXPECT_EQ(fv::rawValue(fv::kAllStompKinds[i]), static_cast<int32_t>(i));
    // Usable as keys of Qt's and the standard library's hashed containers.
    const QSet<fv::StompKind> stomps(fv::kAllStompKinds.begin(), fv::kAllStompKinds.end());
    const std::unordered_set<fv::EffectKind> effects(fv::kAllEffectKinds.begin(), fv::kAllEffectKinds.end());
    EXPECT_EQ(stomps.size(), 7);
    EXPECT_EQ(effects.size(), 4u);
    for (size_t i = 0; i < fv::kAllEffectKinds.size(); ++i)
        EXPECT_EQ(fv::rawValue(fv::kAllEffectKinds[i]), static_cast<int32_t>(i));
}

} // namespace
