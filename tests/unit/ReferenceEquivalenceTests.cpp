// The processor's block loop searches for step changes, keeps its gains in locals, stops moving
// settled envelopes and copies the dry signal without a delay line. None of that may change a
// single output sample: a plain per-sample implementation, fed the same parameters, transport
// and audio, must produce identical samples, steps, signal flags and gains.
#include "ProcessorTestAccess.h"
#include "AudioTestHelpers.h"
#include "ReferenceEngine.h"
#include "../host/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

using quorvane::ids::BandSetting;

namespace
{
// One random change of the kind a user, an automation lane or a preset makes.
void changeSomething (QuorvaneAudioProcessor& p, juce::Random& random)
{
    using namespace quorvane::ids;
    const int band = random.nextInt (numBands);
    switch (random.nextInt (16))
    {
        case 0: audiotest::setPlain (p, mix, random.nextBool() ? 1.0f : random.nextFloat()); break;
        case 1: audiotest::setPlain (p, steps, (float) (2 + random.nextInt (31))); break;
        case 2: audiotest::setPlain (p, rate, (float) random.nextInt (numNoteRates)); break;
        case 3: audiotest::setPlain (p, swing, random.nextBool() ? 0.0f : random.nextFloat()); break;
        case 4: audiotest::setPlain (p, random.nextBool() ? attack : release, random.nextFloat() * random.nextFloat() * 60.0f); break;
        case 5:
        {
            const char* ids[] = { crossover1, crossover2, crossover3 };
            audiotest::setPlain (p, ids[random.nextInt (3)], 20.0f + random.nextFloat() * random.nextFloat() * 19980.0f);
            break;
        }
        case 6: audiotest::setBand (p, band, BandSetting::enable, random.nextInt (5) == 0 ? 0.0f : 1.0f); break;
        case 7: audiotest::setBand (p, band, BandSetting::depth, random.nextFloat()); break;
        case 8: audiotest::setBand (p, band, BandSetting::rate, (float) random.nextInt (11)); break;
        case 9: audiotest::setBand (p, band, BandSetting::eucOn, random.nextBool() ? 1.0f : 0.0f); break;
        case 10:
            audiotest::setBand (p, band, BandSetting::eucSteps, (float) (1 + random.nextInt (32)));
            audiotest::setBand (p, band, BandSetting::eucPulses, (float) (1 + random.nextInt (32)));
            break;
        case 11: audiotest::setBand (p, band, BandSetting::eucOffset, (float) random.nextInt (32)); break;
        case 12: audiotest::setBand (p, band, BandSetting::phaseOffset, (float) random.nextInt (32)); break;
        case 13: audiotest::setBand (p, band, BandSetting::steps, (float) random.nextInt (33)); break;
        default:
            for (int i = 0; i < 4; ++i)
                audiotest::setPlain (p, stepParamId (band, random.nextInt (maxSteps)), random.nextBool() ? random.nextFloat() : 0.0f);
            break;
    }
}

// The host's transport between blocks: mostly playing on, sometimes stopped, jumping, looping
// back, pre-rolling, changing tempo (to 0 or to one that is no tempo, too), or giving no position
// or tempo at all.
void moveTransport (ScriptedPlayHead& transport, juce::Random& random)
{
    switch (random.nextInt (40))
    {
        case 0: transport.playing = ! transport.playing; break;
        case 1: transport.ppq = random.nextDouble() * 64.0; break;
        case 2: transport.ppq = -random.nextDouble() * 2.0; break;
        case 3: transport.bpm = 40.0 + random.nextDouble() * 200.0; break;
        case 4: transport.bpm = juce::Optional<double>(); break;
        case 5: transport.ppq = random.nextBool() ? juce::Optional<double>() : juce::Optional<double> (3.0); break;
        case 6: transport.givesPosition = ! transport.givesPosition; break;
        case 7: transport.ppq = 4.0e9; break;   // far beyond the searchable range
        case 8: transport.bpm = 0.0; break;      // the song position stands still
        case 9: transport.bpm = random.nextBool() ? -60.0 : std::numeric_limits<double>::quiet_NaN(); break;
        default: break;
    }
}

juce::AudioBuffer<float> randomInput (juce::Random& random, int samples)
{
    float amplitude;
    switch (random.nextInt (6))
    {
        case 0: amplitude = 0.0f; break;
        case 1: amplitude = 0.0017f + random.nextFloat() * 0.0002f; break;   // around the signal threshold
        default: amplitude = random.nextFloat(); break;
    }
    return audiotest::noise (2, samples, amplitude, random.nextInt(), true);
}

// Blocks of 1 to longestBlock samples (by default the announced maxBlock; a host may hand over
// more, which the processor takes in parts).
void runScenario (double sampleRate, int maxBlock, int blocks, int seed, int longestBlock = 0)
{
    longestBlock = std::max (longestBlock, maxBlock);
    SCOPED_TRACE ("seed " + std::to_string (seed) + " at " + std::to_string ((int) sampleRate) + " Hz");
    juce::Random random (seed);

    QuorvaneAudioProcessor processor;
    ReferenceEngine reference (processor.apvts);
    ScriptedPlayHead transport;
    transport.playing = false;
    processor.setPlayHead (&transport);

    // Start from a pattern that moves, with swing.
    for (int b = 0; b < 4; ++b)
        for (int s = 0; s < 32; ++s)
            audiotest::setPlain (processor, quorvane::ids::stepParamId (b, s), (s + b) % 3 == 0 ? 1.0f : 0.2f);
    audiotest::setPlain (processor, quorvane::ids::rate, 5.0f);
    audiotest::setPlain (processor, quorvane::ids::swing, 0.4f);

    processor.prepareToPlay (sampleRate, maxBlock);
    reference.prepare (sampleRate, longestBlock);

    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        for (int changes = random.nextInt (4) == 0 ? random.nextInt (4) : 0; changes > 0; --changes)
            changeSomething (processor, random);
        moveTransport (transport, random);

        if (random.nextInt (300) == 0)
        {
            processor.releaseResources();
            reference.releaseResources();
        }

        const int samples = random.nextInt (20) == 0 ? 0 : 1 + random.nextInt (longestBlock);
        auto ours = randomInput (random, samples);
        auto theirs = ours;

        processor.processBlock (ours, midi);
        reference.process (theirs, &transport);

        ASSERT_TRUE (audiotest::sameSamples (ours, 0, theirs, 0) && audiotest::sameSamples (ours, 1, theirs, 1))
            << "block " << block << " of " << samples << " samples";
        for (int b = 0; b < 4; ++b)
            ASSERT_EQ (processor.currentStep[(size_t) b].load(), reference.currentStep[(size_t) b]) << "block " << block << " band " << b;
        if (samples > 0)
        {
            ASSERT_EQ (processor.hasSignal.load(), reference.hasSignal) << "block " << block;
        }
        ASSERT_EQ (QuorvaneProcessorTestAccess::lastPpqPosition (processor), reference.lastPpqPosition) << "block " << block;

        transport.advance (samples, sampleRate);
    }

    for (int b = 0; b < 4; ++b)
    {
        const auto e = QuorvaneProcessorTestAccess::envelope (processor, b);
        EXPECT_EQ (e.current, reference.envelopes[(size_t) b].current);
        EXPECT_EQ (e.target, reference.envelopes[(size_t) b].target);
        EXPECT_EQ (e.smoothed, reference.smoothedGain[(size_t) b]);
    }
    processor.setPlayHead (nullptr);
}

// A scene for the per-sample envelope path: a pattern under a host playing at 120 BPM, rendered
// in blocks whose sizes and channel counts cycle through the given lists, with a change of
// parameters before some blocks.
struct GatedScene
{
    const char* name;
    int rateIndex;                                        // 4 = 1/16, 5 = 1/32
    std::function<float (int band, int step)> level;
    std::vector<int> blockSizes;
    std::vector<int> channelCounts;
    int length;                                           // samples
    std::function<void (QuorvaneAudioProcessor&, int block)> beforeBlock = {};
};

void renderGatedScene (const GatedScene& scene)
{
    SCOPED_TRACE (scene.name);
    constexpr double sampleRate = 48000.0;

    QuorvaneAudioProcessor processor;
    ReferenceEngine reference (processor.apvts);
    ScriptedPlayHead transport;
    processor.setPlayHead (&transport);

    for (int b = 0; b < quorvane::ids::numBands; ++b)
        for (int s = 0; s < quorvane::ids::maxSteps; ++s)
            audiotest::setPlain (processor, quorvane::ids::stepParamId (b, s), scene.level (b, s));
    audiotest::setPlain (processor, quorvane::ids::rate, (float) scene.rateIndex);

    const int maxBlock = *std::max_element (scene.blockSizes.begin(), scene.blockSizes.end());
    processor.prepareToPlay (sampleRate, maxBlock);
    reference.prepare (sampleRate, maxBlock);

    juce::MidiBuffer midi;
    for (int block = 0, done = 0; done < scene.length; ++block)
    {
        const int samples = scene.blockSizes[(size_t) block % scene.blockSizes.size()];
        const int channels = scene.channelCounts[(size_t) block % scene.channelCounts.size()];
        if (scene.beforeBlock)
            scene.beforeBlock (processor, block);

        auto ours = audiotest::noise (channels, samples, 0.5f, block, true);
        auto theirs = ours;
        processor.processBlock (ours, midi);
        reference.process (theirs, &transport);

        for (int c = 0; c < channels; ++c)
            ASSERT_TRUE (audiotest::sameSamples (ours, c, theirs, c)) << "block " << block << " channel " << c;
        for (int b = 0; b < 4; ++b)
            ASSERT_EQ (processor.currentStep[(size_t) b].load(), reference.currentStep[(size_t) b]) << "block " << block;

        transport.advance (samples, sampleRate);
        done += samples;
    }

    for (int b = 0; b < 4; ++b)
    {
        const auto e = QuorvaneProcessorTestAccess::envelope (processor, b);
        EXPECT_TRUE (audiotest::sameFloat (e.current, reference.envelopes[(size_t) b].current)) << "band " << b;
        EXPECT_TRUE (audiotest::sameFloat (e.target, reference.envelopes[(size_t) b].target)) << "band " << b;
        EXPECT_TRUE (audiotest::sameFloat (e.smoothed, reference.smoothedGain[(size_t) b])) << "band " << b;
    }
    processor.setPlayHead (nullptr);
}
} // namespace

// Gains that move every sample for whole steps: bands switched between full level and silence
// (a fall to 0 keeps the smoothing busy until it underflows, longer than a 1/16 step), steps that
// land inside blocks, ramps whose rate changes half way, and blocks of odd sizes, one sample,
// mono and no channels at all. The bound is zero: every sample, step and gain is the reference's
// bit for bit, because the block loop does the reference's arithmetic in the reference's order;
// any difference at all means the two have parted.
TEST (ReferenceEquivalence, GatedScenesGiveIdenticalSamples)
{
    const auto onOff = [] (int band, int step) { return (step + band) % 2 == 0 ? 1.0f : 0.0f; };
    const GatedScene scenes[] = {
        { "on/off at 1/16 on every band", 4, onOff, { 97 }, { 2 }, 60000 },
        { "steps to 0 and to 1 inside blocks, 1/32", 5,
          [] (int band, int step) { return (step + band) % 3 == 0 ? 1.0f : 0.0f; }, { 1031, 7, 480, 1, 2999 }, { 2 }, 60000 },
        { "quarter level and silence, depth 0.8", 4,
          [] (int band, int step) { return step % 2 == 0 ? 0.25f : (band % 2 == 0 ? 0.0f : 1.0f); }, { 333 }, { 2 }, 40000,
          [] (QuorvaneAudioProcessor& p, int block) {
              if (block == 0)
                  for (int b = 0; b < 4; ++b)
                      audiotest::setBand (p, b, BandSetting::depth, 0.8f);
          } },
        { "attack and release change in the middle of ramps", 4, onOff, { 509, 64 }, { 2 }, 60000,
          [] (QuorvaneAudioProcessor& p, int block) {
              // Slow ramps first, then fast ones while the slow ones are still under way.
              const std::pair<float, float> times[] = { { 200.0f, 400.0f }, { 0.0f, 1.5f }, { 35.0f, 3.0f }, { 2.0f, 120.0f } };
              if (block % 23 == 0)
              {
                  const auto& [attackMs, releaseMs] = times[(size_t) (block / 23) % 4];
                  audiotest::setPlain (p, quorvane::ids::attack, attackMs);
                  audiotest::setPlain (p, quorvane::ids::release, releaseMs);
              }
          } },
        { "stereo, mono and no channels in turn", 4, onOff, { 256, 129, 64 }, { 2, 1, 0, 2, 0 }, 50000 },
    };

    for (const auto& scene : scenes)
        renderGatedScene (scene);
}

TEST (ReferenceEquivalence, RandomSessionsGiveIdenticalSamples)
{
    runScenario (48000.0, 512, 1500, 1);
    runScenario (44100.0, 64, 3000, 2);
    runScenario (8000.0, 333, 1000, 3);
    runScenario (96000.0, 1024, 600, 4);
}

TEST (ReferenceEquivalence, BlocksLongerThanAnnouncedAreOneBlockAsAWhole)
{
    // Taken in parts of the announced size (down to single samples), a block still decides signal
    // and clock once, and its steps change at step boundaries only.
    runScenario (48000.0, 1, 500, 5, 700);
    runScenario (44100.0, 100, 800, 6, 1000);
    runScenario (96000.0, 512, 300, 7, 4096);
}

TEST (ReferenceEquivalence, FastTempoChangesStepsEverySample)
{
    // 1/32 at a host tempo this high moves on a step about every sample: the search must fall
    // back gracefully and still agree.
    QuorvaneAudioProcessor processor;
    ReferenceEngine reference (processor.apvts);
    ScriptedPlayHead transport;
    transport.bpm = 2.0e6;
    processor.setPlayHead (&transport);
    for (int s = 0; s < 16; ++s)
        audiotest::setPlain (processor, quorvane::ids::stepParamId (0, s), (float) (s % 2));
    audiotest::setPlain (processor, quorvane::ids::rate, 5.0f);
    audiotest::setPlain (processor, quorvane::ids::swing, 0.9f);

    processor.prepareToPlay (48000.0, 256);
    reference.prepare (48000.0, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        auto ours = audiotest::noise (2, 256, 0.5f, block, true);
        auto theirs = ours;
        processor.processBlock (ours, midi);
        reference.process (theirs, &transport);
        ASSERT_TRUE (audiotest::sameSamples (ours, 0, theirs, 0) && audiotest::sameSamples (ours, 1, theirs, 1)) << block;
        ASSERT_EQ (processor.currentStep[0].load(), reference.currentStep[0]);
        transport.advance (256, 48000.0);
    }
    processor.setPlayHead (nullptr);
}
