// The four bands' envelopes move together, four lanes at a time where the processor allows. Each
// lane must do exactly what the per-band rule does, for any values at all: the signed zeros,
// infinities, NaNs and ties that the parameters never produce included, so that no input can
// make the two disagree.
#include "engine/GainEnvelopes.h"
#include "AudioTestHelpers.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <limits>

using quorvane::engine::GainEnvelopes;

namespace
{
float pick (juce::Random& random)
{
    const float awkward[] = { 0.0f, -0.0f, 1.0f, 0.25f, 0.5f, 1.0e-38f, 1.0e-45f, -0.5f, 2.0f,
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN() };
    return random.nextInt (3) == 0 ? random.nextFloat() : awkward[random.nextInt ((int) std::size (awkward))];
}

// Same bits, except that any NaN matches any NaN: which of two NaN operands an addition passes
// on depends on the operand order, which the compiler is free to swap.
bool sameValue (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || audiotest::sameFloat (a, b);
}
} // namespace

TEST (GainEnvelopes, EveryLaneFollowsThePerBandRuleBitForBit)
{
    juce::Random random (5);
    int settledSeen = 0;
    for (int trial = 0; trial < 20000; ++trial)
    {
        GainEnvelopes e;
        for (size_t b = 0; b < 4; ++b)
        {
            e.current[b] = pick (random);
            // Ties between the envelope and its target, and targets one ramp step away, are where
            // the choices of the rule matter most.
            e.target[b] = random.nextInt (4) == 0 ? e.current[b] : pick (random);
            e.attackStep[b] = pick (random);
            e.releaseStep[b] = random.nextInt (4) == 0 ? e.current[b] - e.target[b] : pick (random);
            e.smoothed[b] = random.nextInt (4) == 0 ? e.current[b] : pick (random);
        }
        e.smoothingCoefficient = pick (random);

        GainEnvelopes expected = e;
        const std::equal_to<float> same;
        bool stays = true;
        for (size_t b = 0; b < 4; ++b)
        {
            const float next = quorvane::engine::rampedTowards (e.current[b], e.target[b], e.attackStep[b], e.releaseStep[b]);
            const float smoothedNext = quorvane::engine::smoothedTowards (e.smoothed[b], next, e.smoothingCoefficient);
            stays = stays && same (next, e.current[b]) && same (smoothedNext, e.smoothed[b]);
            expected.current[b] = next;
            expected.smoothed[b] = smoothedNext;
        }

        ASSERT_EQ (e.settled(), stays) << "trial " << trial;
        settledSeen += stays ? 1 : 0;

        e.step();
        for (size_t b = 0; b < 4; ++b)
        {
            ASSERT_TRUE (sameValue (e.current[b], expected.current[b])) << "trial " << trial << " band " << b;
            ASSERT_TRUE (sameValue (e.smoothed[b], expected.smoothed[b])) << "trial " << trial << " band " << b;
        }
    }
    // Both answers of settled() were asked for.
    EXPECT_GT (settledSeen, 0);
    EXPECT_LT (settledSeen, 20000);
}

TEST (GainEnvelopes, AFallToZeroSettlesOnlyWhenTheSmoothingStopsMoving)
{
    // At 48 kHz from a settled 1.0 towards 0 with a 10 ms release, flush-to-zero on as in a block:
    // the ramp is over after 480 samples but the smoothed gain keeps shrinking for thousands more
    // until it can no longer change. Every sample until then must still count as moving.
    juce::ScopedNoDenormals noDenormals;
    GainEnvelopes e;
    for (size_t b = 0; b < 4; ++b)
    {
        e.current[b] = e.smoothed[b] = 1.0f;
        e.target[b] = b == 2 ? 0.0f : 1.0f;
        e.attackStep[b] = e.releaseStep[b] = 1.0f / 480.0f;
    }
    e.smoothingCoefficient = 1.0f - std::exp (-1.0f / (48000.0f * 0.0015f));

    int samples = 0;
    float previous = e.smoothed[2];
    while (! e.settled())
    {
        e.step();
        ++samples;
        ASSERT_LE (e.smoothed[2], previous);
        previous = e.smoothed[2];
        ASSERT_LT (samples, 100000);
    }
    EXPECT_GT (samples, 6000);   // longer than a 1/16 step at 120 BPM
    EXPECT_EQ (e.current[2], 0.0f);
    EXPECT_LT (e.smoothed[2], 1.0e-30f);

    // And once settled, a step changes nothing.
    const auto before = e;
    e.step();
    for (size_t b = 0; b < 4; ++b)
        EXPECT_TRUE (audiotest::sameFloat (e.smoothed[b], before.smoothed[b]) && audiotest::sameFloat (e.current[b], before.current[b]));
}
