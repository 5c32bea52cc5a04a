// The three crossovers: cutoffs sorted and kept below half the sample rate, the four bands
// split and summed in band order.
#include "ProcessorTestAccess.h"
#include "AudioTestHelpers.h"
#include "engine/BandSplit.h"

#include <gtest/gtest.h>

using namespace quorvane::engine;
using Access = QuorvaneProcessorTestAccess;

// The expected values fit a limit of 0.98 times half the rate: at 22050 Hz the 20000 Hz cutoff
// becomes 0.98 × 11025 = 10804.5, and at 8000 Hz all three become 0.98 × 4000 = 3920, including
// the 4000 Hz one. At 44100 Hz the limit is 21609, so a 20000 Hz cutoff stays as it is. Equal
// cutoffs are kept as duplicates.
TEST (Crossovers, SortedInAnyOrderAndLimitedBelowHalfTheRate)
{
    struct Case { float a, b, c; double rate; CrossoverCutoffs expected; };
    const Case cases[] = {
        { 120, 500, 4000, 48000, { 120, 500, 4000 } },
        { 4000, 500, 120, 48000, { 120, 500, 4000 } },
        { 500, 4000, 120, 48000, { 120, 500, 4000 } },
        { 3000, 200, 9000, 44100, { 200, 3000, 9000 } },
        { 800, 800, 100, 48000, { 100, 800, 800 } },
        { 20, 20000, 20000, 44100, { 20, 20000, 20000 } },   // the whole range fits from 44.1 kHz up
        { 20000, 19000, 20, 96000, { 20, 19000, 20000 } },
        { 120, 500, 20000, 22050, { 120, 500, 10804.5f } },
        { 20000, 15000, 4000, 8000, { 3920, 3920, 3920 } },
    };
    for (const auto& c : cases)
    {
        const auto got = sortedCutoffs (c.a, c.b, c.c, c.rate);
        // EXPECT_EQ compares floats exactly, so the limit must land on these exact values.
        EXPECT_EQ (got.low, c.expected.low) << c.a << " " << c.b << " " << c.c << " at " << c.rate;
        EXPECT_EQ (got.middle, c.expected.middle) << c.a << " " << c.b << " " << c.c << " at " << c.rate;
        EXPECT_EQ (got.high, c.expected.high) << c.a << " " << c.b << " " << c.c << " at " << c.rate;
        // Checked independently of the table: the highest cutoff lies strictly below half the
        // rate.
        EXPECT_LT (got.high, (float) c.rate * 0.5f);
    }
}

// The parameters are set in descending order before preparation; the processor's filters must
// still receive them in ascending order.
TEST (Crossovers, ProcessorSetsEachFilterFromTheSortedValues)
{
    QuorvaneAudioProcessor p;
    audiotest::setPlain (p, quorvane::ids::crossover1, 4000.0f);
    audiotest::setPlain (p, quorvane::ids::crossover2, 500.0f);
    audiotest::setPlain (p, quorvane::ids::crossover3, 120.0f);
    p.prepareToPlay (48000.0, 64);

    const auto cutoffs = Access::cutoffs (p);
    EXPECT_EQ (cutoffs.low, 120.0f);
    EXPECT_EQ (cutoffs.middle, 500.0f);
    EXPECT_EQ (cutoffs.high, 4000.0f);
}

namespace
{
// The middle crossover splits the input into lower and upper halves, the low crossover splits the
// lower half into sub and low, and the high crossover splits the upper half into mid and high.
// Each object keeps its own filter state, so a new object starts from zero.
struct Filters
{
    Crossover split, low, high;

    explicit Filters (double rate, CrossoverCutoffs cutoffs)
    {
        // Two channels are prepared, so channel 0 and channel 1 each keep separate filter state.
        const juce::dsp::ProcessSpec processSpec { rate, 512, 2 };
        for (auto* f : { &split, &low, &high })
            f->prepare (processSpec);
        split.setCutoffFrequency (cutoffs.middle);
        low.setCutoffFrequency (cutoffs.low);
        high.setCutoffFrequency (cutoffs.high);
    }
};
} // namespace

TEST (BandSplit, WeightsEachBandAndSumsInBandOrder)
{
    const CrossoverCutoffs cutoffs { 120.0f, 500.0f, 4000.0f };
    const auto input = audiotest::noise (1, 4000, 0.5f, 3);

    // The same filters run by hand, each band kept apart.
    Filters byHand (48000.0, cutoffs);
    // Holds sub, low, mid and high for each sample.
    std::vector<std::array<float, 4>> bands;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        float lower, upper, sub, low, mid, high;
        byHand.split.processSample (0, input.getSample (0, i), lower, upper);
        byHand.low.processSample (0, lower, sub, low);
        byHand.high.processSample (0, upper, mid, high);
        bands.push_back ({ sub, low, mid, high });
    }

    const std::array<float, 4> gainSets[] = { { 1, 1, 1, 1 }, { 1, 0, 0, 0 }, { 0, 0, 0, 1 }, { 0.3f, 1.0f, 0.0f, 0.7f } };
    for (const auto& g : gainSets)
    {
        // New filters for each gain set start from the same zero state as byHand, so the outputs
        // can be compared sample by sample.
        Filters f (48000.0, cutoffs);
        bool identical = true;
        double differenceFromInput = 0.0;
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const float x = input.getSample (0, i);
            const float y = splitAndSum (f.split, f.low, f.high, 0, x, g[0], g[1], g[2], g[3]);
            const auto& b = bands[(size_t) i];
            // Bit-exact comparison against this grouping: sub and low are added first, then mid,
            // then high. Float addition is not associative, so another order could differ in the
            // last bit.
            identical = identical && audiotest::sameFloat (y, ((b[0] * g[0] + b[1] * g[1]) + b[2] * g[2]) + b[3] * g[3]);
            differenceFromInput += std::abs (y - x);
        }
        EXPECT_TRUE (identical) << g[0] << " " << g[1] << " " << g[2] << " " << g[3];
        // The sum of the bands is the filters' combined response, not a copy of the input.
        EXPECT_GT (differenceFromInput, 1.0);
    }
}

// With gains 1, 0, 0, 0 only the sub band is heard. It must match a 500 Hz Linkwitz-Riley lowpass
// followed by a 120 Hz one, within the four ULPs ASSERT_FLOAT_EQ allows. This test runs on channel
// 1.
TEST (BandSplit, SubAloneIsTwoLowPassesInSeries)
{
    const CrossoverCutoffs cutoffs { 120.0f, 500.0f, 4000.0f };
    Filters f (48000.0, cutoffs);

    juce::dsp::LinkwitzRileyFilter<float> lowPassSplit, lowPassLow;
    const juce::dsp::ProcessSpec processSpec { 48000.0, 512, 2 };
    for (auto* lp : { &lowPassSplit, &lowPassLow })
    {
        lp->prepare (processSpec);
        lp->setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    }
    lowPassSplit.setCutoffFrequency (500.0f);
    lowPassLow.setCutoffFrequency (120.0f);

    const auto input = audiotest::noise (1, 2000, 0.5f, 9);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const float x = input.getSample (0, i);
        const float expected = lowPassLow.processSample (1, lowPassSplit.processSample (1, x));
        ASSERT_FLOAT_EQ (splitAndSum (f.split, f.low, f.high, 1, x, 1, 0, 0, 0), expected) << i;
    }
}

// At low sample rates the top of the crossover range lies above half the rate; the filters must
// stay stable there.
TEST (BandSplit, TwentyKilohertzCrossoverAtLowSampleRatesStaysFinite)
{
    // Half of each rate is 11025, 4000 and 5512.5 Hz, all below the 19000 and 20000 Hz settings.
    for (const double rate : { 22050.0, 8000.0, 11025.0 })
    {
        QuorvaneAudioProcessor p;
        audiotest::setPlain (p, quorvane::ids::crossover1, 20000.0f);
        audiotest::setPlain (p, quorvane::ids::crossover2, 19000.0f);
        audiotest::setPlain (p, quorvane::ids::crossover3, 20000.0f);
        p.prepareToPlay (rate, 256);

        const auto cutoffs = Access::cutoffs (p);
        EXPECT_LT (cutoffs.high, (float) rate * 0.5f) << rate;
        EXPECT_LT (cutoffs.middle, (float) rate * 0.5f) << rate;

        auto audio = audiotest::noise (2, (int) rate * 2, 0.5f, 5, true);
        audiotest::renderInBlocks (p, audio, 256);
        EXPECT_TRUE (audiotest::allFinite (audio)) << rate;
        // The RMS of the second second being above zero shows that the output has not died away to
        // silence.
        EXPECT_GT (audiotest::rms (audio, 0, audio.getNumSamples() / 2, audio.getNumSamples() / 2), 0.0) << rate;

        // A cutoff moved there while playing is limited as well.
        audiotest::setPlain (p, quorvane::ids::crossover1, 120.0f);
        audiotest::setPlain (p, quorvane::ids::crossover2, 500.0f);
        audiotest::setPlain (p, quorvane::ids::crossover3, 1000.0f);
        auto more = audiotest::noise (2, 4096, 0.5f, 6, true);
        audiotest::renderInBlocks (p, more, 256);
        audiotest::setPlain (p, quorvane::ids::crossover3, 20000.0f);
        audiotest::renderInBlocks (p, more, 256);
        EXPECT_TRUE (audiotest::allFinite (more)) << rate;
    }
}

TEST (Crossovers, SmallMovesWaitUntilTheyAddUpToMoreThanATenthOfAHertz)
{
    QuorvaneAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    // Each run processes a silent block; only its reading of the cutoffs matters.
    const auto run = [&] { block.clear(); p.processBlock (block, midi); };
    run();
    ASSERT_EQ (Access::cutoffs (p).low, 120.0f);

    // The parameter moves in whole hertz; set the raw value directly to move it by less.
    auto* raw = p.apvts.getRawParameterValue (quorvane::ids::crossover1);
    // A change of 0.05 Hz from the stored 120 is not taken.
    raw->store (120.05f);
    run();
    EXPECT_EQ (Access::cutoffs (p).low, 120.0f);
    raw->store (120.1f);
    run();
    EXPECT_EQ (Access::cutoffs (p).low, 120.0f) << "0.1 Hz from the stored value is not a change";
    raw->store (120.15f);
    run();
    // Each raw value is compared with the stored cutoff, not with the last raw value, so 0.05 Hz
    // steps are taken once the total is more than 0.1 Hz: 120.15 − 120 = 0.15.
    EXPECT_EQ (Access::cutoffs (p).low, 120.15f) << "slow drift adds up";
    raw->store (121.0f);
    run();
    // 121 − 120.15 = 0.85, which is also taken.
    EXPECT_EQ (Access::cutoffs (p).low, 121.0f);
}
