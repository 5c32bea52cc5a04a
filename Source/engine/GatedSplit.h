#pragma once

#include "engine/BandSplit.h"
#include "engine/GainEnvelopes.h"

#include <algorithm>

namespace quorvane::engine
{
namespace detail
{
// Samples [from, to) of one or two channels through the split, all with the same four gains.
template <bool stereo>
inline void splitWithGains (Crossover& split, Crossover& low, Crossover& high, float* left, float* right, int from,
                            int to, const float* g) noexcept
{
    for (int i = from; i < to; ++i)
    {
        left[i] = splitAndSum (split, low, high, 0, left[i], g[0], g[1], g[2], g[3]);
        if constexpr (stereo)
            right[i] = splitAndSum (split, low, high, 1, right[i], g[0], g[1], g[2], g[3]);
    }
}

template <bool stereo>
QUORVANE_INLINE_CROSSOVERS_HERE void renderGatedSplit (Crossover& split, Crossover& low, Crossover& high,
                                                       GainEnvelopes& envelopes, float* left, float* right,
                                                       int from, int to) noexcept
{
    // A settled state is an exact fixed point: stepping it changes no bit, so looking for it only
    // every so many samples costs a little time but never a different sample.
    constexpr int settleCheckInterval = 32;

    // Worked on as a local copy, which the compiler knows no filter state can alias, so the
    // filters' coefficients and state need not be read again after every envelope step.
    GainEnvelopes moving = envelopes;
    int i = from;
    while (i < to && ! moving.settled())
    {
        for (const int end = std::min (to, i + settleCheckInterval); i < end; ++i)
        {
            moving.step();
            splitWithGains<stereo> (split, low, high, left, right, i, i + 1, moving.smoothed.data());
        }
    }
    envelopes = moving;

    // Settled: the gains stay exactly as they are until the next target change.
    const auto gains = moving.smoothed;
    splitWithGains<stereo> (split, low, high, left, right, i, to, gains.data());
}
} // namespace detail

// Samples [from, to) of up to two channels through the band split, in place, each weighted with
// the band gains of its own sample; no target changes within the run. A missing channel is
// nullptr (the right one only if the left one is there too); without channels the envelopes
// still move.
inline void renderGatedSplit (Crossover& split, Crossover& low, Crossover& high, GainEnvelopes& envelopes,
                              float* left, float* right, int from, int to) noexcept
{
    if (left != nullptr && right != nullptr)
    {
        detail::renderGatedSplit<true> (split, low, high, envelopes, left, right, from, to);
    }
    else if (left != nullptr)
    {
        detail::renderGatedSplit<false> (split, low, high, envelopes, left, nullptr, from, to);
    }
    else
    {
        for (int i = from; i < to && ! envelopes.settled(); ++i)
            envelopes.step();
    }
}
} // namespace quorvane::engine
