// Which clock drives the steps: the host's transport while it plays with a song position, else
// the internal 120 BPM clock, which runs only while the input carries signal and carries on from
// wherever time last stood. Signal and clock are decided once for each block the host hands over,
// whatever size it announced.
#include "ProcessorTestAccess.h"
#include "AudioTestHelpers.h"
#include "../host/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Access = QuorvaneProcessorTestAccess;

namespace
{
constexpr double rate = 48000.0;
constexpr double internalBeatsPerSample = 120.0 / (rate * 60.0);   // 1/24000 quarter note

void runBlock (QuorvaneAudioProcessor& p, int samples, float amplitude, int seed = 1)
{
    auto block = audiotest::noise (2, samples, amplitude, seed);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
}
} // namespace

TEST (Clock, HostTransportOrInternalClockByTransportStateAndTempo)
{
    struct Case
    {
        const char* what;
        bool hasPlayHead, givesPosition, playing;
        juce::Optional<double> ppq, bpm;
        float amplitude;
        double expectedLastPpq;
        int expectedStep;   // band 0 at 1/16 with 16 steps, -1: none published (stays 0)
    };
    const int n = 480;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "host playing at 60 BPM", true, true, true, 4.3, 60.0, 0.5f, 4.3 + n * 60.0 / (rate * 60.0), 1 },
        { "host playing without tempo runs at 120", true, true, true, 4.3, {}, 0.5f, 4.3 + n * internalBeatsPerSample, 1 },
        { "host playing without position: internal clock", true, true, true, {}, 90.0, 0.5f, n * internalBeatsPerSample, 0 },
        { "host stopped: internal clock from 0", true, true, false, 4.3, 90.0, 0.5f, n * internalBeatsPerSample, 0 },
        { "no position: internal clock", true, false, true, 4.3, 90.0, 0.5f, n * internalBeatsPerSample, 0 },
        { "no play head: internal clock", false, false, false, {}, {}, 0.5f, n * internalBeatsPerSample, 0 },
        { "stopped and silent: no clock", true, true, false, 4.3, 90.0, 0.0f, -1.0, -1 },
        { "playing and silent: follows the host, publishes nothing", true, true, true, 4.3, 60.0, 0.0f,
          4.3 + n * 60.0 / (rate * 60.0), -1 },
        { "just below the signal threshold counts as silent", true, true, false, 4.3, 90.0, 0.0015f, -1.0, -1 },
        // From 4.49, just before the 1/16 step at 4.5 (step 2): one block crosses it at 90 or 120
        // BPM, while a tempo of 0 holds the song position still.
        { "host tempo 0 holds the steps still", true, true, true, 4.49, 0.0, 0.5f, 4.49, 1 },
        { "host tempo 90", true, true, true, 4.49, 90.0, 0.5f, 4.49 + n * 90.0 / (rate * 60.0), 2 },
        { "host tempo NaN counts as none", true, true, true, 4.49, nan, 0.5f, 4.49 + n * internalBeatsPerSample, 2 },
        { "host tempo -60 counts as none", true, true, true, 4.49, -60.0, 0.5f, 4.49 + n * internalBeatsPerSample, 2 },
        { "host tempo infinity counts as none", true, true, true, 4.49, infinity, 0.5f, 4.49 + n * internalBeatsPerSample, 2 },
    };

    for (const auto& c : cases)
    {
        QuorvaneAudioProcessor p;
        ScriptedPlayHead transport;
        transport.givesPosition = c.givesPosition;
        transport.playing = c.playing;
        transport.ppq = c.ppq;
        transport.bpm = c.bpm;
        p.setPlayHead (c.hasPlayHead ? &transport : nullptr);
        p.prepareToPlay (rate, 512);
        p.currentStep[0].store (7);   // a value the block would overwrite if it published

        runBlock (p, n, c.amplitude);

        EXPECT_DOUBLE_EQ (Access::lastPpqPosition (p), c.expectedLastPpq) << c.what;
        EXPECT_EQ (p.currentStep[0].load(), c.expectedStep < 0 ? 7 : c.expectedStep) << c.what;
        EXPECT_EQ (p.hasSignal.load(), c.amplitude > 0.01f) << c.what;
        p.setPlayHead (nullptr);
    }
}

TEST (Clock, InternalClockStandsStillInSilenceAndResumes)
{
    QuorvaneAudioProcessor p;
    p.prepareToPlay (rate, 500);

    // 3000 samples of signal: position 0.125, still step 0 of 1/16 (6000 samples a step).
    for (int i = 0; i < 6; ++i)
        runBlock (p, 500, 0.3f, i);
    EXPECT_DOUBLE_EQ (Access::lastPpqPosition (p), 3000 * internalBeatsPerSample);
    EXPECT_EQ (p.currentStep[0].load(), 0);
    EXPECT_TRUE (p.hasSignal.load());

    // 10000 samples of silence: time stands still.
    for (int i = 0; i < 20; ++i)
        runBlock (p, 500, 0.0f);
    EXPECT_DOUBLE_EQ (Access::lastPpqPosition (p), 3000 * internalBeatsPerSample);
    EXPECT_EQ (p.currentStep[0].load(), 0);
    EXPECT_FALSE (p.hasSignal.load());

    // 4000 more samples of signal: 7000 in all, step 1. Had the clock run in the silence it
    // would stand at 17000 samples, step 2.
    for (int i = 0; i < 8; ++i)
        runBlock (p, 500, 0.3f, 100 + i);
    EXPECT_NEAR (Access::lastPpqPosition (p), 7000 * internalBeatsPerSample, 1.0e-12);
    EXPECT_EQ (p.currentStep[0].load(), 1);
}

TEST (Clock, StoppedHostHandsOverToTheInternalClockWhereItStood)
{
    QuorvaneAudioProcessor p;
    ScriptedPlayHead transport;
    transport.ppq = 10.0;
    transport.bpm = 90.0;
    p.setPlayHead (&transport);
    p.prepareToPlay (rate, 480);

    for (int i = 0; i < 10; ++i)
    {
        runBlock (p, 480, 0.3f, i);
        transport.advance (480, rate);
    }
    const double handOver = 10.0 + 4800 * 90.0 / (rate * 60.0);   // 10.15
    EXPECT_NEAR (Access::lastPpqPosition (p), handOver, 1.0e-12);

    transport.playing = false;   // the host stops; its position stays where it was
    for (int i = 0; i < 5; ++i)
        runBlock (p, 480, 0.3f, 50 + i);

    // On at 120 BPM from the host's last position: not from 0, not at the host's 90 BPM.
    EXPECT_NEAR (Access::lastPpqPosition (p), handOver + 2400 * internalBeatsPerSample, 1.0e-12);
    const int expectedStep = quorvane::engine::stepIndex (handOver + 2399 * internalBeatsPerSample, 16, 4, 0.0f);
    EXPECT_EQ (p.currentStep[0].load(), expectedStep);
    p.setPlayHead (nullptr);
}

TEST (Clock, ReleaseAndPrepareRestartTheInternalClockAtZero)
{
    QuorvaneAudioProcessor p;
    p.prepareToPlay (rate, 512);
    for (int i = 0; i < 20; ++i)
        runBlock (p, 512, 0.3f, i);
    ASSERT_GT (Access::lastPpqPosition (p), 0.4);

    p.releaseResources();
    EXPECT_EQ (Access::lastPpqPosition (p), -1.0);
    runBlock (p, 512, 0.3f);
    EXPECT_DOUBLE_EQ (Access::lastPpqPosition (p), 512 * internalBeatsPerSample);

    p.prepareToPlay (rate, 512);
    EXPECT_EQ (Access::lastPpqPosition (p), -1.0);
}

TEST (Clock, ABlockLongerThanAnnouncedDecidesOnSignalAsAWhole)
{
    // 5200 samples of signal leave the internal clock 800 samples before the 1/16 step at 6000.
    // Then the host hands over 1024 samples after announcing 512, the first half silent: the
    // block as a whole carries signal, so the clock runs through all of it and reaches the step.
    QuorvaneAudioProcessor p;
    p.prepareToPlay (rate, 512);
    for (int i = 0; i < 13; ++i)
        runBlock (p, 400, 0.3f, i);
    const double before = Access::lastPpqPosition (p);
    ASSERT_NEAR (before, 5200 * internalBeatsPerSample, 1.0e-12);
    ASSERT_EQ (p.currentStep[0].load(), 0);

    auto block = audiotest::noise (2, 1024, 0.3f, 77);
    for (int c = 0; c < 2; ++c)
        block.clear (c, 0, 512);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);

    EXPECT_DOUBLE_EQ (Access::lastPpqPosition (p), before + 1024 * internalBeatsPerSample);
    EXPECT_EQ (p.currentStep[0].load(), 1);
    EXPECT_TRUE (p.hasSignal.load());
}

TEST (Clock, SingleSampleAnnouncementStillDecidesOnSignalPerBlock)
{
    // A 1 kHz sine at 0.002 has a block RMS of 0.0014, yet a third of its samples lie below the
    // 0.001 threshold: judged sample by sample the clock would stop and start within each block.
    for (const int announced : { 1, 0 })
    {
        QuorvaneAudioProcessor p;
        p.prepareToPlay (rate, announced);
        juce::AudioBuffer<float> block (2, 480);
        juce::MidiBuffer midi;

        for (int k = 0; k < 10; ++k)
        {
            for (int i = 0; i < 480; ++i)
            {
                const double t = (double) (k * 480 + i) / rate;
                const auto x = (float) (0.002 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t));
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }
            p.processBlock (block, midi);

            EXPECT_NEAR (Access::lastPpqPosition (p), (k + 1) * 480 * internalBeatsPerSample, 1.0e-12)
                << "announced " << announced << ", block " << k;
            EXPECT_TRUE (p.hasSignal.load()) << "announced " << announced << ", block " << k;
        }
    }
}
