// The device IO callback.
#include "Engine.h"

#include <algorithm>

namespace vn {

void Engine::ioProc(void* context, const hal::BufferList* input, const hal::BufferList* output,
                    int32_t frames) {
    static_cast<Engine*>(context)->render(input, output, frames);
}

void Engine::render(const hal::BufferList* /*input*/, const hal::BufferList* output, int32_t frames) {
    if (!output || output->count == 0 || frames < 1) return;
    for (int32_t b = 0; b < output->count; ++b) {
        const hal::Buffer& buffer = output->buffers[b];
        if (buffer.data && buffer.channels > 0)
            std::fill_n(buffer.data, static_cast<size_t>(frames) * buffer.channels, 0.0f);
    }
}

} // namespace vn
