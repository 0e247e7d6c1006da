/*
 * Checks a preset's identity, its JSON form and its equality. Factory presets are compared with
 * the engine's own names and values, joined through the parameter table: the engine fills an array
 * indexed by parameter id, while a preset maps keys to values. The JSON tests go from one preset
 * through text and back, then to which inputs are refused, and then to whole lists, where one bad
 * element makes the list fail. Exactness matters throughout, as floats must come back bit for bit
 * and the same list must give the same bytes.
 */
#include "rig/Preset.h"
#include "rig/ParamInfo.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using fv::Preset;
using nlohmann::json;

TEST(PresetTest, FactoryPresetsHoldThePresetParametersOfTheEngineTable) {
    const std::vector<Preset> presets = Preset::factory();
    // The first check ties the list to the engine's count and the second fixes that count, so a
    // change on the engine side shows up here as well.
    ASSERT_EQ(presets.size(), static_cast<size_t>(vn_factory_preset_count()));
    ASSERT_EQ(presets.size(), 24u);
    QSet<QString> ids;
    for (size_t index = 0; index < presets.size(); ++index) {
        const Preset& preset = presets[index];
        EXPECT_EQ(preset.name, QString::fromUtf8(vn_factory_preset_name(static_cast<int32_t>(index))));
        EXPECT_EQ(preset.id, "factory:" + preset.name);
        EXPECT_TRUE(preset.isFactory());
        EXPECT_FALSE(preset.irPath.has_value());
        ids.insert(preset.id);

        // Needs room for the whole engine table, since the values are looked up by id below,
        // including ids that lie outside presets.
        float engine[VN_PARAM_COUNT] = {};
        vn_factory_preset_values(static_cast<int32_t>(index), engine);
        size_t inPresets = 0;
        for (const fv::ParamInfo& info : fv::ParamInfo::all()) {
            // Parameters marked as outside presets must be absent from the map, not merely zero.
            if (!info.inPresets) {
                EXPECT_EQ(preset.values.count(info.key), 0u) << info.key.toStdString();
                continue;
            }
            ++inPresets;
            ASSERT_EQ(preset.values.count(info.key), 1u) << info.key.toStdString();
            // Exact equality is intended, because the values are copied and not computed.
            EXPECT_EQ(preset.values.at(info.key), engine[info.id]) << info.key.toStdString();
        }
        // The loop above looks only for known keys; comparing the sizes also catches an extra key
        // that the table doesn't have.
        EXPECT_EQ(preset.values.size(), inPresets);
    }
    // As the id is built from the name, two presets with the same name would share an id and bring
    // this count below 24.
    EXPECT_EQ(ids.size(), 24);
    for (const char* key : {"input.gain", "output.level", "looper.level", "track.level", "tuner.mute"})
        EXPECT_EQ(presets[0].values.count(QString::fromUtf8(key)), 0u) << key;
}

TEST(PresetTest, KindFollowsTheIdPrefix) {
    struct Case {
        const char* id;
        bool factory, pack, user;
    };
    // The prefix is matched by case, and whatever has neither the factory nor the pack prefix
    // counts as a user preset, even an empty id. "Factory:Clean" is therefore a user preset.
    const Case cases[] = {
        {"factory:Clean Sparkle", true, false, false},
        {"pack:My Pack:0", false, true, false},
        {"user:0F8FAD5B-D9CB-469F-A165-70867728950E", false, false, true},
        {"anything else", false, false, true},
        {"Factory:Clean", false, false, true},
        {"", false, false, true},
    };
    for (const Case& c : cases) {
        Preset preset{.id = QString::fromUtf8(c.id), .name = {}, .values = {}, .irPath = {}};
        EXPECT_EQ(preset.isFactory(), c.factory) << c.id;
        EXPECT_EQ(preset.isPack(), c.pack) << c.id;
        EXPECT_EQ(preset.isUser(), c.user) << c.id;
    }

    const QString id = Preset::newUserId();
    EXPECT_TRUE(id.startsWith(QStringLiteral("user:")));
    // Skips the five characters of "user:". What remains is 32 hex digits and 4 hyphens, 36
    // characters in upper case.
    const QString uuid = id.mid(5);
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_EQ(uuid.count(QLatin1Char('-')), 4);
    EXPECT_NE(Preset::newUserId(), id);
}

TEST(PresetTest, JsonRoundTripKeepsEverySingleValueExactly) {
    Preset preset{.id = Preset::newUserId(),
                  .name = QStringLiteral("Crunch “late” ünd 音"),
                  .values = {},
                  .irPath = {}};
    // Covers both zeros, fractions that binary can't hold exactly, whole numbers that need many
    // digits, and the largest and the smallest normal float, where a spelling with too few digits
    // would come back as another value.
    const float samples[] = {0.0f,      -0.0f,      0.1f,     0.35f,         1.0f / 3.0f,     1e-7f, -59.9f,
                             460005.0f, 2097151.0f, 12000.0f, 3.4028235e38f, 1.17549435e-38f, 0.95f};
    int n = 0;
    for (float value : samples)
        preset.values[QStringLiteral("k%1").arg(n++)] = value;

    for (const std::optional<QString>& ir :
         {std::optional<QString>(), std::optional<QString>("/ir/Room é.wav")}) {
        preset.irPath = ir;
        const json object = preset.toJson();
        EXPECT_EQ(object.contains("irPath"), ir.has_value());
        // Goes through dumped text, as passing the JSON object straight on would leave the
        // spelling of the numbers untested.
        const auto back = Preset::fromJson(json::parse(object.dump()));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, preset);
        // Equality treats 0.0 and -0.0 as the same number, so the bytes are compared to show that
        // the sign survives.
        for (const auto& [key, value] : preset.values)
            EXPECT_EQ(std::memcmp(&back->values.at(key), &value, sizeof value), 0) << key.toStdString();
    }
    // Short spellings, not the double nearest the float.
    preset.values = {{QStringLiteral("delay.mix"), 0.35f}};
    // Widened to double, 0.35f is about 0.34999999, and writing that out would fill the file with
    // long digits. The closing brace in the search text makes sure that no further digits follow.
    EXPECT_NE(preset.toJson().dump().find("0.35}"), std::string::npos) << preset.toJson().dump();
}

TEST(PresetTest, ReadingChecksTheRequiredMembers) {
    struct Case {
        const char* text;
        bool reads;
        bool hasIR;
    };
    // The id, name and values are required and must have the right type. The path may be missing
    // or null, both meaning none, but a number there refuses the preset. Unknown members such as
    // "extra" are ignored.
    const Case cases[] = {
        {R"({"id":"u","name":"A","values":{"amp.gain":0.5}})", true, false},
        {R"({"id":"u","name":"A","values":{}})", true, false},
        {R"({"id":"u","name":"A","values":{},"irPath":null})", true, false},
        {R"({"id":"u","name":"A","values":{},"irPath":"/a.wav","extra":[1,2]})", true, true},
        {R"({"name":"A","values":{}})", false, false},
        {R"({"id":"u","values":{}})", false, false},
        {R"({"id":"u","name":"A"})", false, false},
        {R"({"id":3,"name":"A","values":{}})", false, false},
        {R"({"id":"u","name":"A","values":[]})", false, false},
        {R"({"id":"u","name":"A","values":{"amp.gain":"loud"}})", false, false},
        {R"({"id":"u","name":"A","values":{},"irPath":5})", false, false},
        {R"(["id","name","values"])", false, false},
    };
    for (const Case& c : cases) {
        const auto preset = Preset::fromJson(json::parse(c.text));
        EXPECT_EQ(preset.has_value(), c.reads) << c.text;
        if (preset) {
            EXPECT_EQ(preset->irPath.has_value(), c.hasIR) << c.text;
        }
    }
}

TEST(PresetTest, ListsDecodeWholeOrNotAtAll) {
    const Preset a{.id = QStringLiteral("user:A"),
                   .name = QStringLiteral("A"),
                   .values = {{QStringLiteral("amp.gain"), 0.25f}},
                   .irPath = {}};
    const Preset b{.id = QStringLiteral("user:B"),
                   .name = QStringLiteral("B"),
                   .values = {},
                   .irPath = QStringLiteral("/b.wav")};
    const QByteArray bytes = Preset::encodeList({a, b});
    EXPECT_EQ(Preset::decodeList(bytes), (std::vector<Preset>{a, b}));
    // Encoding twice must give identical bytes, so the output can't depend on anything but the
    // presets.
    EXPECT_EQ(Preset::encodeList({a, b}), bytes);
    // Pretty-printed, members sorted by name.
    EXPECT_TRUE(bytes.contains("\n"));
    EXPECT_LT(bytes.indexOf("\"id\""), bytes.indexOf("\"name\""));
    EXPECT_LT(bytes.indexOf("\"name\""), bytes.indexOf("\"values\""));
    const QByteArray withIR = Preset::encodeList({b});
    EXPECT_LT(withIR.indexOf("\"irPath\""), withIR.indexOf("\"name\""));

    // An empty list decodes to an empty vector, which differs from the missing result that the
    // broken inputs below give.
    EXPECT_EQ(Preset::decodeList(Preset::encodeList({})), std::vector<Preset>{});
    EXPECT_EQ(json::parse(Preset::encodeList({}).toStdString()), json::array());
    // The first element is complete and the second lacks its values; the good one must not be
    // returned alone.
    EXPECT_FALSE(Preset::decodeList(R"([{"id":"u","name":"A","values":{}},{"id":"v","name":"B"}])"));
    EXPECT_FALSE(Preset::decodeList(R"({"id":"u","name":"A","values":{}})"));
    EXPECT_FALSE(Preset::decodeList("[{\"id\":"));
    EXPECT_FALSE(Preset::decodeList(""));
}

TEST(PresetTest, EqualityAndHashCoverEveryField) {
    const Preset base{.id = QStringLiteral("user:A"),
                      .name = QStringLiteral("A"),
                      .values = {{QStringLiteral("amp.gain"), 0.5f}},
                      .irPath = {}};
    Preset other = base;
    EXPECT_EQ(other, base);
    // Equal presets need equal hashes to work as keys. The reverse isn't checked, since different
    // presets may share a hash.
    EXPECT_EQ(qHash(other), qHash(base));
    other.irPath = QString();
    EXPECT_NE(other, base); // an empty path is still a path
    other = base;
    other.values[QStringLiteral("amp.gain")] = 0.5001f;
    EXPECT_NE(other, base);
    other = base;
    other.name = QStringLiteral("B");
    EXPECT_NE(other, base);
}

} // namespace
