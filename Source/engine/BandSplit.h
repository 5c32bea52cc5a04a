#pragma once

#include <juce_dsp/juce_dsp.h>

// The four-band split: three Linkwitz-Riley crossovers in a tree of depth two, no all-pass
// compensation between the branches.
namespace quorvane::engine
{
using Crossover = juce::dsp::LinkwitzRileyFilter<float>;

struct CrossoverCutoffs
{
    float low = 0.0f;     // Sub | Low
    float middle = 0.0f;  // the first split, lower half | upper half
    float high = 0.0f;    // Mid | High
};

// Highest cutoff handed to a filter. At or above half the sample rate the filter's tangent
// turns negative or infinite and its state runs away to NaN for good; 0.49 x rate keeps every
// parameter value usable from 44.1 kHz up and still sane at low rates.
float maximumCutoff (double sampleRate) noexcept;

// The three crossover values in any order, sorted (equal values stay) and limited below half
// the sample rate.
CrossoverCutoffs sortedCutoffs (float a, float b, float c, double sampleRate) noexcept;

// For a function that loops over samples: every call in it is inlined where the body can be
// seen, JUCE's crossover filter included once link-time optimisation shows it (its module defines
// it out of line, and GCC's size limits would leave it a call). The function itself stays one.
#if defined (__GNUC__)
 #define QUORVANE_INLINE_CROSSOVERS_HERE __attribute__ ((noinline, flatten))
#else
 #define QUORVANE_INLINE_CROSSOVERS_HERE
#endif

// One sample of one channel through the three filters, each band weighted by its gain and
// summed in band order.
inline float splitAndSum (Crossover& split, Crossover& low, Crossover& high, int channel, float x,
                          float g0, float g1, float g2, float g3) noexcept
{
    float lowerHalf, upperHalf, sub, lowBand, mid, highBand;
    split.processSample (channel, x, lowerHalf, upperHalf);
    low.processSample (channel, lowerHalf, sub, lowBand);
    high.processSample (channel, upperHalf, mid, highBand);
    return ((sub * g0 + lowBand * g1) + mid * g2) + highBand * g3;
}
} // namespace quorvane::engine
