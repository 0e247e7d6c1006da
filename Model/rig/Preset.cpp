/*
 * Builds presets from the engine's factory sounds and converts presets to and from JSON.
 * encodeList writes through toJson and number, decodeList reads through fromJson. Reading is
 * strict, and one bad element rejects the whole list, so whatever the writer emits has to pass the
 * reader's checks. Values are stored by parameter key and not by engine id, and the hash covers
 * the same members as the equality test.
 */
#include "rig/Preset.h"

#include "rig/ParamInfo.h"

#include <QHash>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace fv {
namespace {

using nlohmann::json;

std::string utf8(const QString& text) {
    return text.toStdString();
}
QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The shortest decimal that reads back as the same single-precision value, so files stay readable
// ("0.35", not "0.3499999940395355").
// Both conversions are the locale-free ones, so the file reads the same whatever the environment says.
json number(float value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    // The text is read back as a double, the type a JSON fraction is stored in, so the float 0.35
    // becomes the double 0.35 and is written that way. The cast confirms that it still yields the
    // same float; if not, the exactly widened value is stored, longer but equal.
    double shortest = 0;
    if (std::from_chars(buffer, end, shortest).ec == std::errc() && static_cast<float>(shortest) == value)
        return json(shortest);
    return json(static_cast<double>(value));
}

} // namespace

QString Preset::newUserId() {
    return kUserPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::vector<Preset> Preset::factory() {
    std::vector<Preset> presets;
    const int32_t count = vn_factory_preset_count();
    for (int32_t index = 0; index < count; ++index) {
        // The array has one slot per parameter id, so info.id indexes it directly. It starts
        // zeroed, so a slot that isn't filled reads as 0.
        float buffer[VN_PARAM_COUNT] = {};
        vn_factory_preset_values(index, buffer);
        const char* name = vn_factory_preset_name(index);
        Preset preset;
        preset.name = QString::fromUtf8(name ? name : "");
        // The id is made from the name, so a renamed factory sound gets a new id, and two sounds
        // of one name would share theirs.
        preset.id = kFactoryPrefix + preset.name;
        for (const ParamInfo& info : ParamInfo::all())
            if (info.inPresets) preset.values[info.key] = buffer[info.id];
        presets.push_back(std::move(preset));
    }
    return presets;
}

json Preset::toJson() const {
    json valuesJson = json::object();
    // A non-finite number would be written as null, which fromJson refuses as a value, and
    // decodeList would then reject every preset in the file. Leaving out the key keeps the rest
    // readable.
    for (const auto& [key, value] : values)
        if (std::isfinite(value)) valuesJson[utf8(key)] = number(value); // JSON cannot spell the others

    json object = {{"id", utf8(id)}, {"name", utf8(name)}, {"values", std::move(valuesJson)}};
    if (irPath) object["irPath"] = utf8(*irPath);
    return object;
}

std::optional<Preset> Preset::fromJson(const json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto id = object.find("id");
    const auto name = object.find("name");
    const auto valuesJson = object.find("values");
    if (id == object.end() || !id->is_string()) return std::nullopt;
    if (name == object.end() || !name->is_string()) return std::nullopt;
    if (valuesJson == object.end() || !valuesJson->is_object()) return std::nullopt;

    Preset preset;
    preset.id = fromUtf8(id->get<std::string>());
    preset.name = fromUtf8(name->get<std::string>());
    // Keys aren't checked against the parameter table, so an unknown one is kept and written out
    // again by toJson. A value that isn't a number rejects the whole preset.
    for (const auto& [key, value] : valuesJson->items()) {
        if (!value.is_number()) return std::nullopt;
        preset.values[fromUtf8(key)] = static_cast<float>(value.get<double>());
    }
    if (const auto ir = object.find("irPath"); ir != object.end() && !ir->is_null()) {
        if (!ir->is_string()) return std::nullopt;
        preset.irPath = fromUtf8(ir->get<std::string>());
    }
    return preset;
}

QByteArray Preset::encodeList(const std::vector<Preset>& presets) {
    // The replace handler used below puts a replacement character where a text isn't valid UTF-8;
    // the default handler would throw.
    json array = json::array();
    for (const Preset& preset : presets)
        array.push_back(preset.toJson());
    // nlohmann keeps object members in a sorted map, so the text is the same for the same list.
    const std::string text = array.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<std::vector<Preset>> Preset::decodeList(const QByteArray& bytes) {
    const json array = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // Empty input fails to parse and gives none, whereas "[]" gives an empty list, so a caller can
    // tell unreadable text from a list without presets.
    if (array.is_discarded() || !array.is_array()) return std::nullopt;
    std::vector<Preset> presets;
    presets.reserve(array.size());
    for (const json& element : array) {
        auto preset = fromJson(element);
        if (!preset) return std::nullopt;
        presets.push_back(std::move(*preset));
    }
    return presets;
}

// Equal presets get equal hashes because the map yields its entries in key order, whatever order
// they were inserted in.
size_t qHash(const Preset& preset, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, preset.id);
    seed = combine(seed, preset.name);
    for (const auto& [key, value] : preset.values) {
        seed = combine(seed, key);
        seed = combine(seed, value);
    }
    seed = combine(seed, preset.irPath.value_or(QString()));
    // Tells a missing path from an empty one, which value_or has just made alike.
    seed = combine(seed, preset.irPath.has_value());
    return seed;
}

} // namespace fv
