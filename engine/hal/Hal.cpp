#include "hal/Hal.h"

#include "hal/AlsaBackend.h"
#include "hal/SimBackend.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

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

std::unique_ptr<Backend> makeSystemBackend() {
    const char* asked = std::getenv("FRETVANE_AUDIO");
    const std::string choice = asked ? asked : "";
    if (choice == "sim") {
        std::fprintf(stderr, "fretvane: audio on the simulated devices (FRETVANE_AUDIO=sim)\n");
        return std::make_unique<SimBackend>(SimConfig::fromEnvironment());
    }
    if (choice == "alsa") {
        std::fprintf(stderr, "fretvane: audio through ALSA (FRETVANE_AUDIO=alsa)\n");
        return std::make_unique<AlsaBackend>();
    }
    if (!choice.empty())
        std::fprintf(stderr, "fretvane: FRETVANE_AUDIO=%s is neither sim nor alsa\n", choice.c_str());
    std::string why;
    if (AlsaBackend::machineCanPlay(&why)) {
        std::fprintf(stderr, "fretvane: audio through ALSA: %s\n", why.c_str());
        return std::make_unique<AlsaBackend>();
    }
    std::fprintf(stderr, "fretvane: audio on the simulated devices: %s\n", why.c_str());
    return std::make_unique<SimBackend>(SimConfig::fromEnvironment());
}

} // namespace

Backend& systemBackend() {
    static const std::unique_ptr<Backend> backend = makeSystemBackend();
    return *backend;
}

} // namespace vn::hal
