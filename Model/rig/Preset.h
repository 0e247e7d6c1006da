// A named sound: a value per preset parameter and an optional impulse response for the cabinet.
#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <vector>

namespace fv {

struct Preset {
    QString id; // "factory:<name>", "pack:<pack>:<index>", anything else is the player's own
    QString name;
    std::map<QString, float> values; // parameter key to value
    std::optional<QString> irPath;   // absolute path; none for a built-in cabinet

    static inline const QString kFactoryPrefix = QStringLiteral("factory:");
    static inline const QString kPackPrefix = QStringLiteral("pack:");
    static inline const QString kUserPrefix = QStringLiteral("user:");

    bool operator==(const Preset&) const = default;

    bool isFactory() const { return id.startsWith(kFactoryPrefix); }
    bool isPack() const { return id.startsWith(kPackPrefix); }
    // Only the player's own presets can be changed, deleted and stored in the user file.
    bool isUser() const { return !isFactory() && !isPack(); }

    // "user:" and a new upper-case UUID.
    static QString newUserId();

    // The engine's factory sounds in its order, holding the preset parameters only.
    static std::vector<Preset> factory();

    // JSON object with "id", "name", "values" and, only when there is one, "irPath".
    nlohmann::json toJson() const;
    // None when a required member is missing or of the wrong type; other members are ignored and an
    // "irPath" of null means none.
    static std::optional<Preset> fromJson(const nlohmann::json& json);

    // A list as one JSON array, pretty-printed with sorted member names.
    static QByteArray encodeList(const std::vector<Preset>& presets);
    // None when the text is not a JSON array or any element does not decode.
    static std::optional<std::vector<Preset>> decodeList(const QByteArray& bytes);
};

size_t qHash(const Preset& preset, size_t seed = 0) noexcept;

} // namespace fv
