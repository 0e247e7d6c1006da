// The model's audio set-up and audio state as plain values.
#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace fv {

// The player's device choice, kept under "audio.config" as compact JSON with exactly six keys.
struct AudioConfig {
    QString inputUID;       // "" = not chosen yet; "none" = the player chose no input
    int inputChannel = 0;   // 0-based
    QString outputUID;      // "" = not chosen yet
    int outputChannel = 0;  // 0-based
    int bufferFrames = 256; // holds through a desktop sound server; a card alone may go lower by choice
    double sampleRate = 0;  // 0 leaves the rate to the engine

    static inline const QString kNoInput = QStringLiteral("none");

    bool operator==(const AudioConfig&) const = default;

    QByteArray toJson() const;
    // All six keys with the right types, or nothing: the caller then uses the default as a whole.
    static std::optional<AudioConfig> fromJson(const QByteArray& json);
};

// One device of the engine's latest listing.
struct AudioDevice {
    int index = 0; // valid until the next device refresh
    QString uid;
    QString name;
    int inputs = 0;
    int outputs = 0;
    double sampleRate = 0;
    bool isBuiltIn = false;
    bool isBluetooth = false;
    bool isVirtual = false;
    bool isDefaultInput = false;
    bool isDefaultOutput = false;

    bool operator==(const AudioDevice&) const = default;
};

size_t qHash(const AudioDevice& device, size_t seed = 0) noexcept;

// The audio state shown to the player.
class EngineState {
public:
    enum class Kind { failed, stopped, running, needsPermission };

    EngineState() = default;
    static EngineState failed(QString message) { return EngineState(Kind::failed, std::move(message)); }
    static EngineState stopped() { return EngineState(Kind::stopped, {}); }
    static EngineState running() { return EngineState(Kind::running, {}); }
    static EngineState needsPermission() { return EngineState(Kind::needsPermission, {}); }

    Kind kind() const { return kind_; }
    // The reason of a failed state, ready to show; empty for the other cases.
    const QString& message() const { return message_; }

    bool operator==(const EngineState& other) const {
        return kind_ == other.kind_ && (kind_ != Kind::failed || message_ == other.message_);
    }

private:
    EngineState(Kind kind, QString message) : kind_(kind), message_(std::move(message)) {}
    Kind kind_ = Kind::stopped;
    QString message_;
};

// Why the rig runs without its guitar input.
enum class InputOff { chosen, noDevice, noPermission };

} // namespace fv
