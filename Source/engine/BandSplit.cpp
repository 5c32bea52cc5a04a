/*
 * Sorts the three crossover cutoffs and caps them before they reach the filters.
 */
#include "engine/BandSplit.h"

#include <utility>

namespace quorvane::engine
{
float maximumCutoff (double sampleRate) noexcept
{
    return static_cast<float> (0.49 * sampleRate);
}

CrossoverCutoffs sortedCutoffs (float a, float b, float c, double sampleRate) noexcept
{
    // Three compare-swaps sort the values: 3, 1, 2 becomes 1, 3, 2, then 1, 2, 3.
    if (a > b) std::swap (a, b);
    if (b > c) std::swap (b, c);
    if (a > b) std::swap (a, b);

    // At 48 kHz the cap is 23520 Hz.
    const auto limit = maximumCutoff (sampleRate);
    return { juce::jmin (a, limit), juce::jmin (b, limit), juce::jmin (c, limit) };
}
} // namespace quorvane::engine
