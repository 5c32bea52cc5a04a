// What the output sounds like: each band's gain follows its pattern in time, ramps at the attack
// and release rates, and the mix blends back to the untouched input.
#include "ProcessorTestAccess.h"
#include "AudioTestHelpers.h"
#include "../host/ScriptedPlayHead.h"

#include <gtest/gtest.h>

using Access = QuorvaneProcessorTestAccess;
using quorvane::ids::BandSetting;

namespace
{
constexpr double rate = 48000.0;
constexpr int stepLength = 6000;   // 1/16 at 120 BPM and 48 kHz
constexpr int settle = 1200;       // ramps of 5 ms plus the 1.5 ms smoothing are over by then

juce::AudioBuffer<float> renderWithTransport (QuorvaneAudioProcessor& p, juce::AudioBuffer<float> audio, int blockSize,
                                              ScriptedPlayHead& transport)
{
    p.setPlayHead (&transport);
    audiotest::renderInBlocks (p, audio, blockSize, [&] (int start, int) {
        transport.ppq = (double) start / 24000.0;
    });
    p.setPlayHead (nullptr);
    return audio;
}
} // namespace

TEST (Gating, PerStepLoudnessFollowsThePattern)
{
    const std::vector<float> pattern { 1, 0, 1, 1, 0, 0, 0.5f, 0, 1, 0.5f, 0, 1, 0, 0, 0, 1 };
    const std::vector<float> allOn (16, 1.0f);

    for (const int blockSize : { 512, 97 })
    {
        const auto input = audiotest::noise (2, 16 * stepLength, 0.25f, 11, true);

        QuorvaneAudioProcessor gated, open;
        audiotest::drawOnAllBands (gated, pattern);
        audiotest::drawOnAllBands (open, allOn);
        gated.prepareToPlay (rate, blockSize);
        open.prepareToPlay (rate, blockSize);
        ScriptedPlayHead t1, t2;
        const auto out = renderWithTransport (gated, input, blockSize, t1);
        const auto reference = renderWithTransport (open, input, blockSize, t2);

        for (int s = 0; s < 16; ++s)
        {
            const int start = s * stepLength + settle;
            const int length = stepLength - settle;
            for (int c = 0; c < 2; ++c)
            {
                const double ratio = audiotest::rms (out, c, start, length) / audiotest::rms (reference, c, start, length);
                if (pattern[(size_t) s] < 0.001f)
                    EXPECT_LT (ratio, 1.0e-3) << "step " << s << " channel " << c << ", blocks of " << blockSize;
                else
                    EXPECT_NEAR (ratio, pattern[(size_t) s], 0.01) << "step " << s << " channel " << c << ", blocks of " << blockSize;
            }
        }
        EXPECT_EQ (gated.currentStep[0].load(), 15);
    }
}

TEST (Gating, GainRampsAtTheAttackAndReleaseRates)
{
    // Attack and release below 2 ms count as 2 ms; at 44.1 kHz that is 1/88.2 per sample.
    struct Case { float attackMs, releaseMs; float expectedAttackStep, expectedReleaseStep; };
    const float twoMs = 1.0f / 88.2f;
    const Case cases[] = {
        { 0.0f, 1.5f, twoMs, twoMs },
        { 2.0f, 2.0f, twoMs, twoMs },
        { 10.0f, 500.0f, 1.0f / ((10.0f * 0.001f) * 44100.0f), 1.0f / ((500.0f * 0.001f) * 44100.0f) },
    };
    for (const auto& c : cases)
    {
        QuorvaneAudioProcessor p;
        audiotest::setPlain (p, quorvane::ids::attack, c.attackMs);
        audiotest::setPlain (p, quorvane::ids::release, c.releaseMs);
        p.prepareToPlay (44100.0, 256);
        const auto e = Access::envelope (p, 2);
        EXPECT_FLOAT_EQ (e.attackStep, c.expectedAttackStep) << c.attackMs;
        EXPECT_FLOAT_EQ (e.releaseStep, c.expectedReleaseStep) << c.releaseMs;
    }

    // A change while playing takes effect at the next block; a running ramp keeps its place.
    QuorvaneAudioProcessor p;
    p.prepareToPlay (44100.0, 100);
    auto block = audiotest::noise (2, 100, 0.3f, 2);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);   // all levels 0: every band falls from 1 at the release rate
    const auto before = Access::envelope (p, 0);
    EXPECT_EQ (before.target, 0.0f);
    EXPECT_NEAR (before.current, 1.0f - 100 * (1.0f / 220.5f), 1.0e-4f);

    audiotest::setPlain (p, quorvane::ids::release, 50.0f);
    p.processBlock (block, midi);
    const auto after = Access::envelope (p, 0);
    EXPECT_FLOAT_EQ (after.releaseStep, 1.0f / ((50.0f * 0.001f) * 44100.0f));
    EXPECT_NEAR (after.current, before.current - 100 * after.releaseStep, 1.0e-4f);
}

TEST (Gating, RaisingThePlayingStepsLevelActsAtTheNextBlock)
{
    QuorvaneAudioProcessor p;
    p.prepareToPlay (rate, 256);
    auto block = audiotest::noise (2, 256, 0.3f, 4);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);   // internal clock, step 0, level 0
    ASSERT_EQ (Access::envelope (p, 1).target, 0.0f);

    audiotest::setPlain (p, quorvane::ids::stepParamId (1, 0), 0.8f);
    EXPECT_EQ (Access::envelope (p, 1).target, 0.0f);
    p.processBlock (block, midi);   // still step 0 (6000 samples long)
    EXPECT_EQ (p.currentStep[1].load(), 0);
    EXPECT_FLOAT_EQ (Access::envelope (p, 1).target, 0.8f);
    EXPECT_EQ (Access::envelope (p, 0).target, 0.0f);
}

TEST (Gating, MixZeroGivesTheDryInputOnceTheMixerRampIsOver)
{
    QuorvaneAudioProcessor p;
    audiotest::drawOnAllBands (p, { 1, 0, 0.3f, 1, 0, 1, 0, 0 });
    audiotest::setPlain (p, quorvane::ids::mix, 0.0f);
    p.prepareToPlay (rate, 480);

    const auto input = audiotest::noise (2, 48000, 0.4f, 8, true);
    auto output = input;
    audiotest::renderInBlocks (p, output, 480);

    // JUCE's mixer ramps its gains over 50 ms (2400 samples); after that every sample is the input.
    const int rampEnd = 2400;
    bool identical = true;
    for (int c = 0; c < 2; ++c)
        for (int i = rampEnd; i < input.getNumSamples(); ++i)
            identical = identical && audiotest::sameFloat (output.getSample (c, i), input.getSample (c, i));
    EXPECT_TRUE (identical);
    // During the ramp the wet signal still shows.
    EXPECT_NE (output.getSample (0, 10), input.getSample (0, 10));
    // And the sequencer ran all the while: the wet path was silenced by the zero levels.
    EXPECT_GT (p.currentStep[0].load(), 0);
}

TEST (Gating, CrossoversInAnyOrderSoundLikeSorted)
{
    using quorvane::ids::crossover1;
    using quorvane::ids::crossover2;
    using quorvane::ids::crossover3;
    const auto input = audiotest::noise (2, 30000, 0.5f, 21, true);

    // a, b, c go to crossover_1..3; half way through, the one holding 4000 Hz moves to 2500 Hz.
    const auto render = [&input] (float a, float b, float c, const char* highest) {
        QuorvaneAudioProcessor p;
        audiotest::drawOnAllBands (p, { 1, 0.2f, 0.7f, 0 });
        audiotest::setBand (p, 1, BandSetting::depth, 0.4f);
        audiotest::setBand (p, 3, BandSetting::enable, 0.0f);
        audiotest::setPlain (p, crossover1, a);
        audiotest::setPlain (p, crossover2, b);
        audiotest::setPlain (p, crossover3, c);
        p.prepareToPlay (rate, 300);
        auto audio = input;
        audiotest::renderInBlocks (p, audio, 300, [&p, highest] (int start, int) {
            if (start == 15000)
                audiotest::setPlain (p, highest, 2500.0f);
        });
        return audio;
    };

    const auto sorted = render (120, 500, 4000, crossover3);
    struct Order { float a, b, c; const char* highest; };
    const Order orders[] = { { 4000, 120, 500, crossover1 }, { 500, 4000, 120, crossover2 }, { 4000, 500, 120, crossover1 } };
    for (const auto& o : orders)
    {
        const auto unsorted = render (o.a, o.b, o.c, o.highest);
        EXPECT_TRUE (audiotest::sameSamples (unsorted, 0, sorted, 0) && audiotest::sameSamples (unsorted, 1, sorted, 1))
            << o.a << " " << o.b << " " << o.c;
    }
}
