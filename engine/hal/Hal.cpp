#include "hal/Hal.h"

#include "hal/AlsaBackend.h"
#include "hal/SimBackend.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace vn::hal {

std::string describe(Status status) {
    const auto code = static_cast<uint32_t>(static_cast<int32_t>(status));
    char text[7] = {'\'', 0, 0, 0, 0, '\'', 0};
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(code >> (24 - 8 * i));
        if (byte < 32 || byte > 126) return std::to_string(static_cast<int32_t>(status));
        text[1 + i] = static_cast<char>(byte);
    }
    return text;
}

namespace {

// What the choice of backend says, kept until audio first starts: a run that plays nothing says nothing.
std::string& backendNote() {
    static std::string note;
    return note;
}

std::unique_ptr<Backend> makeSystemBackend() {
    const char* asked = std::getenv("FRETVANE_AUDIO");
    const std::string choice = asked ? asked : "";
    std::string& note = backendNote();
    if (choice == "sim") {
        note = "audio on the simulated devices (FRETVANE_AUDIO=sim)";
        return std::make_unique<SimBackend>(SimConfig::fromEnvironment());
    }
    if (choice == "alsa") {
        note = "audio through ALSA (FRETVANE_AUDIO=alsa)";
        return std::make_unique<AlsaBackend>();
    }
    if (!choice.empty()) note = "FRETVANE_AUDIO=" + choice + " is neither sim nor alsa; ";
    // The simulated devices only when asked for: a machine with nothing to play through lists nothing,
    // and the player is told so, rather than a rig that seems to run and is never heard.
    std::string why;
    AlsaBackend::machineCanPlay(&why);
    note += "audio through ALSA: " + why;
    return std::make_unique<AlsaBackend>();
}

} // namespace

Backend& systemBackend() {
    static const std::unique_ptr<Backend> backend = makeSystemBackend();
    return *backend;
}

namespace {
std::mutex realtimeMutex;
RealtimeRequest realtimeHook;
} // namespace

void setRealtimeRequest(RealtimeRequest request) {
    std::lock_guard lock(realtimeMutex);
    realtimeHook = request;
}

RealtimeRequest realtimeRequest() {
    std::lock_guard lock(realtimeMutex);
    return realtimeHook;
}

void announceBackend() {
    std::string& note = backendNote();
    if (note.empty()) return;
    std::fprintf(stderr, "fretvane: %s\n", note.c_str());
    note.clear();
}

} // namespace vn::hal
