// Two serial chains a chunk apart, so their recursions overlap: `ahead(x, i)` runs over each chunk while
// `behind(x, i)` runs over the chunk before it. They meet at group points, every 8 samples from `phase`
// (0-7): there `mark(current)` follows ahead's sample and `take(previous, group)` comes before behind's.
// `finish(current)` runs after each chunk's pass. `Groups` holds what the points carry, with a `count`
// the loop clears.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vn {

template <int32_t Chunk, class Groups, class Ahead, class Mark, class Behind, class Take, class Finish>
[[gnu::always_inline]] inline void runChunkAhead(float* buffer, int32_t n, int32_t phase, Ahead&& ahead,
                                                 Mark&& mark, Behind&& behind, Take&& take, Finish&& finish) {
    Groups groups[2];
    Groups* current = &groups[0];
    Groups* previous = &groups[1];
    float* previousAt = buffer;
    int32_t previousLength = 0;
    for (int32_t at = 0; at < n || previousLength > 0;) {
        const int32_t length = std::min(Chunk, n - at);
        float* chunk = buffer + at;
        current->count = 0;
        const int32_t both = std::min(length, previousLength);
        int32_t group = 0;
        // Where both chains run: segments from one group point to the next (before the first one the
        // behind chain keeps what it has).
        for (int32_t a = 0; a < both;) {
            if (a < phase) {
                for (const int32_t end = std::min(phase, both); a < end; ++a) {
                    ahead(chunk, a);
                    behind(previousAt, a);
                }
                continue;
            }
            ahead(chunk, a);
            mark(*current);
            take(*previous, group++);
            behind(previousAt, a);
            ++a;
            if (a + 7 <= both) {
#pragma GCC unroll 7
                for (int32_t k = 0; k < 7; ++k) {
                    ahead(chunk, a + k);
                    behind(previousAt, a + k);
                }
                a += 7;
            } else {
                for (; a < both; ++a) {
                    ahead(chunk, a);
                    behind(previousAt, a);
                }
            }
        }
        // The first and the last chunk, or a short one: one chain alone.
        for (int32_t i = both; i < length; ++i) {
            ahead(chunk, i);
            if (i >= phase && (i - phase) % 8 == 0) mark(*current);
        }
        for (int32_t i = both; i < previousLength; ++i) {
            if (i >= phase && (i - phase) % 8 == 0) take(*previous, group++);
            behind(previousAt, i);
        }
        finish(*current);
        std::swap(current, previous);
        previousAt = chunk;
        previousLength = length;
        at += length;
    }
}

} // namespace vn
