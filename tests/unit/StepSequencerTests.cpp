// The sequencing rules: which step a song position plays, how fast the grid moves, and the
// search that finds the next step change without asking every sample.
#include "engine/StepSequencer.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

using namespace quorvane::engine;

namespace
{
constexpr int r1_16 = 4, r1_1 = 0, r1_8T = 6, r1_16T = 7, r1_4D = 8, r1_8D = 9;
}

TEST (StepIndex, PositionsOnTheGridWithAndWithoutSwing)
{
    struct Case { double position; int stepCount; int rate; float swing; int expected; };
    const Case cases[] = {
        // 1/16 with swing 0.5: the odd sixteenth starts an eighth of its length late.
        { 0.25, 16, r1_16, 0.5f, 0 },
        { 0.3125, 16, r1_16, 0.5f, 1 },
        { 0.5, 16, r1_16, 0.5f, 2 },
        // Swing 1.0: step 1 runs from 0.375 to 0.5.
        { 0.374, 16, r1_16, 1.0f, 0 },
        { 0.375, 16, r1_16, 1.0f, 1 },
        { 0.499, 16, r1_16, 1.0f, 1 },
        { 0.5, 16, r1_16, 1.0f, 2 },
        // Swing 0.01 and below has no effect; just above it does.
        { 0.25, 16, r1_16, 0.01f, 1 },
        { 0.2499, 16, r1_16, 0.01f, 0 },
        { 0.25, 16, r1_16, 0.02f, 0 },
        // The cycle wraps at the step count.
        { 3.99, 16, r1_16, 0.0f, 15 },
        { 4.0, 16, r1_16, 0.0f, 0 },
        { 4.3, 5, r1_16, 0.0f, 2 },
        // Negative positions play step 0, swung or not.
        { -0.1, 16, r1_16, 0.0f, 0 },
        { -0.3, 16, r1_16, 0.0f, 0 },
        { -1.0, 16, r1_16, 0.0f, 0 },
        { -0.1, 16, r1_16, 0.5f, 0 },
        { -0.3, 16, r1_16, 1.0f, 0 },
        { -1.0, 16, r1_16, 0.7f, 0 },
        { -5.3, 3, r1_16, 0.0f, 0 },
        // A rate index outside the table plays as 1/16 (1/1 would still be on step 0).
        { 0.3, 16, 10, 0.0f, 1 },
        { 0.3, 16, -1, 0.0f, 1 },
        { 1.0, 16, 10, 0.0f, 4 },
        { 0.3, 16, r1_1, 0.0f, 0 },
        // The triplet lengths are 0.333333 and 0.166666, so their steps begin slightly early:
        // a true triplet grid would still be on the earlier step at these positions.
        { 1.0, 16, r1_8T, 0.0f, 3 },
        { 0.9999995, 16, r1_8T, 0.0f, 3 },
        { 999.9995, 16, r1_8T, 0.0f, 8 },
        { 0.499999, 16, r1_16T, 0.0f, 3 },
        { 3.0, 16, r1_4D, 0.0f, 2 },
        { 2.9, 16, r1_8D, 0.0f, 3 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stepIndex (c.position, c.stepCount, c.rate, c.swing), c.expected)
            << "position " << c.position << ", " << c.stepCount << " steps, rate " << c.rate << ", swing " << c.swing;
}

TEST (StepIndex, SwungIntervalsAlternateBetweenPatternStepsWithAnOddCount)
{
    // Sampled just after each sixteenth boundary, three steps with full swing.
    const int expected[] = { 0, 0, 2, 2, 1, 1, 0, 0, 2, 2, 1, 1 };
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ (stepIndex (0.25 * j + 1.0e-9, 3, r1_16, 1.0f), expected[j]) << "sixteenth " << j;
}

TEST (StepIndex, NoteLengthsAreTheStoredSixDecimalValues)
{
    const double expected[] = { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.333333, 0.166666, 1.5, 0.75 };
    for (int i = 0; i < numNoteRates; ++i)
        EXPECT_EQ (noteLengthInBeats[(size_t) i], expected[i]) << i;

    // The triplets are not 1/3 and 1/6: at position 1000 the quotient is 3000.003.
    EXPECT_NEAR (1000.0 / noteLengthInBeats[r1_8T], 3000.003, 1.0e-6);
    EXPECT_NE (noteLengthInBeats[r1_8T], 1.0 / 3.0);
    EXPECT_NE (noteLengthInBeats[r1_16T], 1.0 / 6.0);
}

TEST (StepIndex, PositionsBeyondTheIntegerRangeGiveStepZero)
{
    const double positions[] = { 1.0e12, -1.0e12, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN() };
    for (auto position : positions)
        for (float swing : { 0.0f, 0.6f })
            EXPECT_EQ (stepIndex (position, 16, r1_16, swing), 0) << position << " swing " << swing;
}

TEST (BandRules, RateStepCountAndPatternLength)
{
    // Band rate: 0 follows the global rate, k is note rate k - 1.
    EXPECT_EQ (bandRateIndex (0, 7), 7);
    EXPECT_EQ (bandRateIndex (1, 7), 0);
    EXPECT_EQ (bandRateIndex (10, 2), 9);

    // Band step count: below 2 follows the global count.
    const std::pair<int, int> counts[] = { { 0, 16 }, { 1, 16 }, { 2, 2 }, { 7, 7 }, { 32, 32 }, { 40, 32 } };
    for (const auto& [bandSteps, expected] : counts)
        EXPECT_EQ (bandStepCount (bandSteps, 16), expected) << bandSteps;

    const std::pair<int, int> global[] = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 16, 16 }, { 32, 32 }, { 33, 32 } };
    for (const auto& [steps, expected] : global)
        EXPECT_EQ (globalStepCount (steps), expected) << steps;

    // Pattern length: the band's own count when set, else the Euclidean length.
    EXPECT_EQ (patternLength (0, 5), 5);
    EXPECT_EQ (patternLength (1, 5), 5);
    EXPECT_EQ (patternLength (12, 5), 12);
}

TEST (TargetGain, DepthPhaseOffsetSwitchesAndEuclideanPulses)
{
    float levels[maxPatternSteps];
    for (int i = 0; i < maxPatternSteps; ++i)
        levels[i] = (float) i / 100.0f;   // level i reads back as i / 100
    const auto levelAt = [&levels] (int i) { return levels[i]; };

    const auto pattern = generateEuclideanPattern (8, 3, 0);   // 0 0 1 0 0 1 0 1
    const auto noPulses = generateEuclideanPattern (8, 0, 0);

    struct Case { const char* what; BandGainInputs in; const EuclideanPattern* row; int step; int count; float expected; };
    const Case cases[] = {
        { "switched off", { 0.0f, 1.0f, 0.0f, 0, 8 }, &pattern, 3, 16, 1.0f },
        { "switch at one half is off", { 0.5f, 0.7f, 1.0f, 0, 8 }, &pattern, 0, 8, 1.0f },
        { "depth 1 plays the level", { 1.0f, 1.0f, 0.0f, 0, 16 }, &pattern, 30, 32, 0.30f },
        { "depth 0 is unity", { 1.0f, 0.0f, 0.0f, 0, 16 }, &pattern, 7, 16, 1.0f },
        { "depth 0.5 of level 0", { 1.0f, 0.5f, 0.0f, 0, 16 }, &pattern, 0, 16, 0.5f },
        { "depth 0.25 of level 0.28", { 1.0f, 0.25f, 0.0f, 0, 16 }, &pattern, 28, 32, 0.25f * 0.28f + 0.75f },
        { "phase offset 3 at step 0", { 1.0f, 1.0f, 0.0f, 3, 16 }, &pattern, 0, 16, 0.03f },
        { "phase offset 3 at step 15", { 1.0f, 1.0f, 0.0f, 3, 16 }, &pattern, 15, 16, 0.02f },
        { "phase offset beyond the count wraps", { 1.0f, 1.0f, 0.0f, 20, 16 }, &pattern, 0, 16, 0.04f },
        { "pulse", { 1.0f, 1.0f, 1.0f, 0, 8 }, &pattern, 2, 8, 1.0f },
        { "rest", { 1.0f, 1.0f, 1.0f, 0, 8 }, &pattern, 3, 8, 0.0f },
        { "rest at depth 0.6", { 1.0f, 0.6f, 1.0f, 0, 8 }, &pattern, 0, 8, 0.4f },
        { "phase offset moves the pulse", { 1.0f, 1.0f, 1.0f, 1, 8 }, &pattern, 1, 8, 1.0f },
        { "no pulses leave 1 - depth", { 1.0f, 0.8f, 1.0f, 0, 8 }, &noPulses, 5, 8, 1.0f - 0.8f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (targetGain (c.in, c.step, c.count, c.row->data(), levelAt), c.expected) << c.what;
}

TEST (TargetGain, ShortPatternRestartsWithEveryCycleOfTheGlobalCount)
{
    // One pulse on the last of five pattern steps, over 16 global steps: pattern positions
    // 0 1 2 3 4 0 1 2 3 4 0 1 2 3 4 0.
    const auto pattern = generateEuclideanPattern (5, 1, 0);
    const BandGainInputs in { 1.0f, 1.0f, 1.0f, 0, patternLength (0, 5) };
    const auto noLevels = [] (int) { return -1.0f; };

    const float expected[] = { 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 };
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (targetGain (in, s, 16, pattern.data(), noLevels), expected[s]) << "step " << s;
}

// The search must land on exactly the sample where asking every sample would first see a new
// grid position, for any rate, swing, tempo and start (including negative and far positions).
TEST (StepSearch, FindsTheSameChangesAsAskingEverySample)
{
    juce::Random random (1234);
    const double starts[] = { 0.0, -0.3, -2.0, 0.2499999, 1.0e-12, 977.123456, 123456.78 };
    const double beatsPerSampleValues[] = { 120.0 / (48000.0 * 60.0), 999.0 / (8000.0 * 60.0), 20.0 / (192000.0 * 60.0),
                                            0.013, 0.0 };

    int checkedRuns = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        const int rate = random.nextInt (numNoteRates);
        const float swing = random.nextBool() ? 0.0f : random.nextFloat();
        const double bps = beatsPerSampleValues[random.nextInt ((int) std::size (beatsPerSampleValues))];
        const double start = starts[random.nextInt ((int) std::size (starts))] + random.nextDouble() * 4.0;
        const int length = 1 + random.nextInt (2048);
        const auto positionAt = [start, bps] (int i) { return start + (double) i * bps; };

        ASSERT_TRUE (stepPositionsInRange (positionAt (0), positionAt (length - 1), rate));

        for (int from = 0; from < length;)
        {
            const auto at = stepPosition (positionAt (from), rate, swing);
            int expected = from + 1;
            while (expected < length && stepPosition (positionAt (expected), rate, swing) == at)
                ++expected;

            const int found = nextStepPositionChange (from, length, at, rate, swing, positionAt);
            ASSERT_EQ (found, expected) << "rate " << rate << " swing " << swing << " bps " << bps << " start " << start
                                        << " from " << from << " of " << length;
            from = found;
            ++checkedRuns;
        }
    }
    EXPECT_GT (checkedRuns, 400);
}

TEST (StepSearch, FarPositionsAreNotSearched)
{
    EXPECT_TRUE (stepPositionsInRange (-1.0e6, 1.0e6, 5));
    EXPECT_FALSE (stepPositionsInRange (0.0, 5.0e8, 5));   // 4e9 steps of 1/32
    EXPECT_TRUE (stepPositionsInRange (0.0, 5.0e8, 0));    // 1.25e8 whole notes
    EXPECT_FALSE (stepPositionsInRange (-2.0e8, 0.0, 5));
    EXPECT_FALSE (stepPositionsInRange (0.0, std::numeric_limits<double>::quiet_NaN(), 4));
}
