// Reading a cabinet impulse response from any audio file FFmpeg decodes: at most the first two seconds,
// mixed down to one channel.
#pragma once

#include <QString>

#include <variant>
#include <vector>

namespace fv {

struct ImpulseResponse {
    std::vector<float> samples; // the average of the file's channels
    double sampleRate = 0;
};

struct IRFileError {
    bool missing = false; // no file at the path, as opposed to a file that does not decode
    QString description;  // for the log

    bool operator==(const IRFileError&) const = default;
};

namespace IRFile {

inline constexpr double kMaxSeconds = 2.0;

// Decodes the local file at `path` (no other protocol, and nothing the file names is opened) and stops
// once `maxSeconds` of audio are read: a longer file is cut.
std::variant<ImpulseResponse, IRFileError> read(const QString& path, double maxSeconds = kMaxSeconds);

// What the player sees: "IR file not found: <name>" or "Couldn't read <name>", localised.
QString errorText(const QString& path, const IRFileError& error);

} // namespace IRFile
} // namespace fv
