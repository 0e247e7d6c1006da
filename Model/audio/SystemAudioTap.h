// The computer's own audio as the engine takes it in: the sound server's monitor of its default output.
#pragma once

#include <QString>

#include <optional>

namespace fv {

struct SystemAudioTap {
    QString uid; // what the engine is told to capture

    // The machine's own audio, or none when it offers none (no sound server runs).
    static std::optional<SystemAudioTap> create();
};

} // namespace fv
