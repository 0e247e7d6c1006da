#include "hal/Hal.h"

#include "hal/SimBackend.h"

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
    // Only the simulation exists so far, so it serves whatever FRETVANE_AUDIO asks for.
    return std::make_unique<SimBackend>(SimConfig::fromEnvironment());
}

} // namespace

Backend& systemBackend() {
    static const std::unique_ptr<Backend> backend = makeSystemBackend();
    return *backend;
}

} // namespace vn::hal
