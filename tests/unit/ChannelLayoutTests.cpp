// Whatever buffer a host hands over is processed safely: only the first two channels are
// filtered and mixed (further channels pass through), mono works on its one channel, and blocks
// longer than announced or before preparation do no harm.
#include "ProcessorTestAccess.h"
#include "AudioTestHelpers.h"
#include "../host/ScriptedPlayHead.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

void prepareMoving (QuorvaneAudioProcessor& p, int blockSize, double sampleRate = rate)
{
    audiotest::drawOnAllBands (p, { 1, 0, 0.5f, 1, 0, 0, 1, 0.25f });
    audiotest::setPlain (p, quorvane::ids::rate, 5.0f);
    audiotest::setPlain (p, quorvane::ids::mix, 0.7f);
    p.prepareToPlay (sampleRate, blockSize);
}

juce::AudioBuffer<float> renderStereo (const juce::AudioBuffer<float>& input, int blockSize)
{
    QuorvaneAudioProcessor p;
    prepareMoving (p, blockSize);
    juce::AudioBuffer<float> audio (2, input.getNumSamples());
    audio.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    audio.copyFrom (1, 0, input, 1, 0, input.getNumSamples());
    audiotest::renderInBlocks (p, audio, blockSize);
    return audio;
}
} // namespace

TEST (ChannelLayout, SixChannelsProcessTheFirstTwoAndPassTheRestThrough)
{
    const auto input = audiotest::noise (6, 20000, 0.4f, 17, true);
    const auto stereo = renderStereo (input, 256);

    QuorvaneAudioProcessor p;
    prepareMoving (p, 256);
    auto audio = input;
    audiotest::renderInBlocks (p, audio, 256);

    EXPECT_TRUE (audiotest::sameSamples (audio, 0, stereo, 0));
    EXPECT_TRUE (audiotest::sameSamples (audio, 1, stereo, 1));
    for (int c = 2; c < 6; ++c)
        EXPECT_TRUE (audiotest::sameSamples (audio, c, input, c)) << "channel " << c;
    EXPECT_TRUE (audiotest::allFinite (audio));
}

TEST (ChannelLayout, MonoIsTheLeftChannelOfTheSameStereoRender)
{
    // With the same signal on both stereo channels, the stereo signal test sees what the mono
    // one sees, so the mono output must be the stereo left channel exactly.
    const auto input = audiotest::noise (2, 20000, 0.4f, 23);
    const auto stereo = renderStereo (input, 200);

    QuorvaneAudioProcessor p;
    prepareMoving (p, 200);
    juce::AudioBuffer<float> mono (1, input.getNumSamples());
    mono.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    audiotest::renderInBlocks (p, mono, 200);

    EXPECT_TRUE (audiotest::sameSamples (mono, 0, stereo, 0));
    EXPECT_TRUE (p.hasSignal.load());
}

TEST (ChannelLayout, NoChannelsAtAllIsHarmless)
{
    QuorvaneAudioProcessor p;
    prepareMoving (p, 128);
    juce::AudioBuffer<float> none (0, 128);
    juce::MidiBuffer midi;
    p.processBlock (none, midi);
    EXPECT_FALSE (p.hasSignal.load());
    EXPECT_EQ (QuorvaneProcessorTestAccess::lastPpqPosition (p), -1.0);
}

TEST (ChannelLayout, LongerBlocksThanAnnouncedMatchAnnouncedOnes)
{
    // At 32768 Hz and 120 BPM a sample is 2^-14 quarter note, so the host's song positions are
    // exact whichever way the audio is cut into blocks. 1/32 steps are 2048 samples long.
    constexpr double exactRate = 32768.0;
    const auto input = audiotest::noise (2, 12288, 0.4f, 31, true);

    for (const bool hostPlays : { false, true })
    {
        SCOPED_TRACE (hostPlays ? "host transport" : "internal clock");
        const auto render = [&] (int blockSize, int& lastStep) {
            QuorvaneAudioProcessor p;
            prepareMoving (p, 256, exactRate);
            ScriptedPlayHead transport;
            p.setPlayHead (hostPlays ? &transport : nullptr);
            auto audio = input;
            audiotest::renderInBlocks (p, audio, blockSize, [&] (int start, int) {
                transport.ppq = (double) start / 16384.0;
            });
            p.setPlayHead (nullptr);
            lastStep = p.currentStep[0].load();
            return audio;
        };

        int expectedStep = -1, step = -1;
        const auto expected = render (256, expectedStep);
        const auto audio = render (4096, step);

        EXPECT_TRUE (audiotest::sameSamples (audio, 0, expected, 0) && audiotest::sameSamples (audio, 1, expected, 1));
        EXPECT_EQ (step, expectedStep);
        EXPECT_EQ (expectedStep, 5);
    }
}

TEST (ChannelLayout, NothingHappensBeforePreparation)
{
    QuorvaneAudioProcessor p;
    const auto input = audiotest::noise (2, 512, 0.4f, 5, true);
    auto audio = input;
    juce::MidiBuffer midi;
    p.processBlock (audio, midi);
    EXPECT_TRUE (audiotest::sameSamples (audio, 0, input, 0) && audiotest::sameSamples (audio, 1, input, 1));
}

TEST (ChannelLayout, OddPreparationValuesStillGiveFiniteAudio)
{
    const std::pair<double, int> preparations[] = {
        { 0.0, 512 }, { -44100.0, 512 }, { std::numeric_limits<double>::quiet_NaN(), 512 }, { 48000.0, 0 }, { 48000.0, -5 },
        { 4000.0, 1 }, { 384000.0, 8192 },
    };
    for (const auto& [sampleRate, blockSize] : preparations)
    {
        QuorvaneAudioProcessor p;
        prepareMoving (p, 1);
        p.prepareToPlay (sampleRate, blockSize);
        auto audio = audiotest::noise (2, 3000, 0.5f, 9, true);
        audiotest::renderInBlocks (p, audio, 300);
        EXPECT_TRUE (audiotest::allFinite (audio)) << sampleRate << " Hz, " << blockSize;
        EXPECT_GT (audiotest::rms (audio, 0, 0, 3000), 0.01) << sampleRate << " Hz, " << blockSize;
    }
}
