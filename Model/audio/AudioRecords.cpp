/*
 * Writes the device choice as JSON, reads it back strictly, and hashes a listed device. Reading
 * gathers each field as an optional and builds the configuration only when all are there, so a
 * half-filled one never gets out. Ranges are not judged here: a channel of -1 parses, and
 * resolveConfig sets it to 0 once it finds the device.
 */
#include "audio/AudioRecords.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace fv {
namespace {

std::optional<int> integer(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // JSON numbers arrive as doubles: 2.0 gives 2, while 2.5 and 3000000000 give nothing. The
    // range must be tested before the cast, since converting a double that does not fit an int is
    // undefined.
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(d);
}

std::optional<QString> string(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

} // namespace

QByteArray AudioConfig::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("inputUID"), inputUID);
    o.insert(QStringLiteral("inputChannel"), inputChannel);
    o.insert(QStringLiteral("outputUID"), outputUID);
    o.insert(QStringLiteral("outputChannel"), outputChannel);
    o.insert(QStringLiteral("bufferFrames"), bufferFrames);
    o.insert(QStringLiteral("sampleRate"), sampleRate);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<AudioConfig> AudioConfig::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const auto in = string(o, "inputUID");
    const auto inChannel = integer(o, "inputChannel");
    const auto out = string(o, "outputUID");
    const auto outChannel = integer(o, "outputChannel");
    const auto frames = integer(o, "bufferFrames");
    const QJsonValue rate = o.value(QStringLiteral("sampleRate"));
    // A missing key gives an undefined value, which fails the same type test as a wrong one.
    if (!in || !inChannel || !out || !outChannel || !frames || !rate.isDouble()) return std::nullopt;
    AudioConfig c;
    c.inputUID = *in;
    c.inputChannel = *inChannel;
    c.outputUID = *out;
    c.outputChannel = *outChannel;
    c.bufferFrames = *frames;
    c.sampleRate = rate.toDouble();
    return c;
}

// Covers the fields that the defaulted equality compares. Equal devices must hash alike, and the
// two zeros compare equal.
size_t qHash(const AudioDevice& d, size_t seed) noexcept {
    const double rate = d.sampleRate == 0 ? 0.0 : d.sampleRate; // +0 and -0 hash alike
    return qHashMulti(seed, d.index, d.uid, d.name, d.inputs, d.outputs, rate, d.isBuiltIn, d.isBluetooth,
                      d.isVirtual, d.isDefaultInput, d.isDefaultOutput);
}

} // namespace fv
