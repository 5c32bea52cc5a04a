#pragma once

#include "engine/BandSplit.h"
#include "engine/GainEnvelopes.h"

#include <algorithm>

namespace quorvane::engine
{
// Samples [from, to) of up to two channels through the band split, each sample weighted with the
// band gains of that sample, in place. No target changes within the run. A missing channel is
// nullptr; the envelopes move all the same.
inline void renderGatedSplit (Crossover& split, Crossover& low, Crossover& high, GainEnvelopes& gains,
                              float* left, float* right, int from, int to) noexcept
{
    // Samples between two looks for a settled state. Stepping a settled state changes no bit, so
    // looking late costs a little time but never a different sample.
    constexpr int settleCheckInterval = 32;

    int i = from;
    while (i < to && ! gains.settled())
    {
        for (const int end = std::min (to, i + settleCheckInterval); i < end; ++i)
        {
            gains.step();
            const auto& g = gains.smoothed;
            if (left != nullptr)
                left[i] = splitAndSum (split, low, high, 0, left[i], g[0], g[1], g[2], g[3]);
            if (right != nullptr)
                right[i] = splitAndSum (split, low, high, 1, right[i], g[0], g[1], g[2], g[3]);
        }
    }

    // Settled: the gains stay exactly as they are until the next target change.
    const auto g = gains.smoothed;
    for (; i < to; ++i)
    {
        if (left != nullptr)
            left[i] = splitAndSum (split, low, high, 0, left[i], g[0], g[1], g[2], g[3]);
        if (right != nullptr)
            right[i] = splitAndSum (split, low, high, 1, right[i], g[0], g[1], g[2], g[3]);
    }
}
} // namespace quorvane::engine
