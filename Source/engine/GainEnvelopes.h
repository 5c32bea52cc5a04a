#pragma once

#include <algorithm>
#include <array>
#include <functional>

// The four band gains of one sample: each band's envelope ramps linearly towards its target
// (attack up, release down) and a one-pole smoother rounds off the corners. Held as plain arrays
// so a block can keep them in registers.
namespace quorvane::engine
{
struct GainEnvelopes
{
    static constexpr int numBands = 4;

    std::array<float, numBands> current {};
    std::array<float, numBands> target {};
    std::array<float, numBands> attackStep {};
    std::array<float, numBands> releaseStep {};
    std::array<float, numBands> smoothed {};
    float smoothingCoefficient = 0.0f;

    // Moves every band one sample on. Returns false when nothing moved: then nothing will move
    // again until a target changes, and the smoothed gains can be used as they are.
    bool advance() noexcept
    {
        bool moved = false;
        for (int b = 0; b < numBands; ++b)
        {
            const float now = current[(size_t) b];
            const float goal = target[(size_t) b];
            const float rising = std::min (now + attackStep[(size_t) b], goal);
            const float falling = std::max (now - releaseStep[(size_t) b], goal);
            const float next = goal > now ? rising : (now > goal ? falling : now);

            const float smoothedNow = smoothed[(size_t) b];
            const float smoothedNext = smoothedNow + (next - smoothedNow) * smoothingCoefficient;

            // Exact comparison on purpose: only a true fixed point may be skipped.
            const std::not_equal_to<float> differs;
            moved |= differs (next, now) | differs (smoothedNext, smoothedNow);
            current[(size_t) b] = next;
            smoothed[(size_t) b] = smoothedNext;
        }
        return moved;
    }
};
} // namespace quorvane::engine
