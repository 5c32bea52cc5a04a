// The playhead snapshot the editor reads: each band's playing step (before its phase offset)
// and whether the last block carried signal, published only by blocks that have samples.
#include "ProcessorTestAccess.h"
#include "AudioTestHelpers.h"
#include "../host/ScriptedPlayHead.h"

#include <gtest/gtest.h>

using Access = QuorvaneProcessorTestAccess;
using quorvane::ids::BandSetting;

namespace
{
void runBlock (QuorvaneAudioProcessor& p, int samples, float amplitude)
{
    auto block = audiotest::noise (2, samples, amplitude, 3);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
}
} // namespace

TEST (Snapshot, StepsOfEachBandBeforeThePhaseOffset)
{
    QuorvaneAudioProcessor p;
    ScriptedPlayHead transport;
    transport.ppq = 1.3;   // 1/16: interval 5
    p.setPlayHead (&transport);
    audiotest::setBand (p, 1, BandSetting::phaseOffset, 3);
    audiotest::setBand (p, 2, BandSetting::steps, 4);
    audiotest::setBand (p, 3, BandSetting::rate, 3);   // 1/4
    p.prepareToPlay (48000.0, 64);

    runBlock (p, 64, 0.3f);
    EXPECT_EQ (p.currentStep[0].load(), 5);
    EXPECT_EQ (p.currentStep[1].load(), 5) << "the phase offset does not move the published step";
    EXPECT_EQ (p.currentStep[2].load(), 1) << "a band's own step count wraps its steps";
    EXPECT_EQ (p.currentStep[3].load(), 1) << "a band's own rate";
    p.setPlayHead (nullptr);
}

TEST (Snapshot, PublishedAtEveryClockedBlockWithSignalOnly)
{
    QuorvaneAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    runBlock (p, 256, 0.3f);
    ASSERT_TRUE (p.hasSignal.load());

    // Overwrite the published steps: a block with signal stores them again although the step
    // did not change; a silent block does not.
    for (auto& s : p.currentStep)
        s.store (99);
    runBlock (p, 256, 0.0f);
    EXPECT_FALSE (p.hasSignal.load());
    for (auto& s : p.currentStep)
        EXPECT_EQ (s.load(), 99);

    runBlock (p, 256, 0.3f);
    EXPECT_TRUE (p.hasSignal.load());
    for (auto& s : p.currentStep)
        EXPECT_EQ (s.load(), 0);
}

TEST (Snapshot, EmptyBlockChangesNothingEvenAfterParameterChanges)
{
    QuorvaneAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    for (int i = 0; i < 30; ++i)
        runBlock (p, 256, 0.3f);   // mid-ramp, steps moving, signal present
    const auto before = Access::audioPathState (p);

    // Every change the next real block would act on.
    audiotest::setPlain (p, quorvane::ids::crossover2, 900.0f);
    audiotest::setPlain (p, quorvane::ids::attack, 40.0f);
    audiotest::setBand (p, 0, BandSetting::eucPulses, 3);
    audiotest::setBand (p, 2, BandSetting::steps, 7);
    audiotest::setPlain (p, quorvane::ids::stepParamId (0, 1), 1.0f);

    for (const int channels : { 2, 0, 6 })
    {
        juce::AudioBuffer<float> empty (channels, 0);
        juce::MidiBuffer midi;
        p.processBlock (empty, midi);
        EXPECT_EQ (Access::audioPathState (p), before) << channels << " channels";
    }

    runBlock (p, 256, 0.0f);
    EXPECT_NE (Access::audioPathState (p), before) << "a block with samples does act on the changes";
}
