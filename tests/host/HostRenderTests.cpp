// The built module gates audio in time with the host's transport: step parameters are set the
// way a DAW sets them, the song position comes from the host's play head, and the gating is
// measured on the audio that comes back.
#include "HostParameters.h"
#include "ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int stepLength = 6000;   // 1/16 at 120 BPM
constexpr int settle = 1200;       // attack/release ramps and smoothing are over by then

void setNormalised (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
{
    auto* p = host::findParameter (plugin, name);
    ASSERT_NE (p, nullptr) << name;
    p->setValueNotifyingHost (value);
}

// Renders `audio` in place with the host playing from startPpq at 120 BPM (or stopped).
void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, ScriptedPlayHead& transport)
{
    juce::MidiBuffer midi;
    plugin.setPlayHead (&transport);
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, length);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, audio, c, start, length);
        plugin.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            audio.copyFrom (c, start, block, c, 0, length);
        transport.advance (length, rate);
    }
    plugin.setPlayHead (nullptr);
}

double rms (const juce::AudioBuffer<float>& audio, int start, int length)
{
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < start + length; ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
    return std::sqrt (sum / (2.0 * length));
}

juce::AudioBuffer<float> noise (int samples)
{
    juce::AudioBuffer<float> audio (2, samples);
    juce::Random random (99);
    host::fillWithNoise (audio, random);
    return audio;
}

// Per-step loudness of `gated` relative to `open` (same input, every band at full level).
std::vector<double> stepRatios (const juce::AudioBuffer<float>& gated, const juce::AudioBuffer<float>& open, int steps)
{
    std::vector<double> ratios;
    for (int s = 0; s < steps; ++s)
    {
        const int start = s * stepLength + settle;
        ratios.push_back (rms (gated, start, stepLength - settle) / rms (open, start, stepLength - settle));
    }
    return ratios;
}
} // namespace

TEST (HostRender, DrawnPatternFollowsTheHostsSongPosition)
{
    // Levels of steps 0..15; the host starts at quarter note 1.0, so the first rendered step is 4.
    const float levels[16] = { 0, 0, 0, 0, 1, 0, 1, 1, 0, 0.5f, 0, 1, 0, 0, 0, 1 };
    const auto input = noise (8 * stepLength);

    auto gated = host::loadPlugin (rate, blockSize);
    auto open = host::loadPlugin (rate, blockSize);
    ASSERT_NE (gated, nullptr);
    ASSERT_NE (open, nullptr);
    for (int b = 1; b <= 4; ++b)
    {
        for (int s = 0; s < 16; ++s)
        {
            const auto name = "B" + juce::String (b) + " Step " + juce::String (s + 1);
            setNormalised (*gated, name, levels[s]);
            setNormalised (*open, name, 1.0f);
        }
    }

    auto gatedAudio = input, openAudio = input;
    ScriptedPlayHead t1, t2;
    t1.ppq = t2.ppq = 1.0;
    render (*gated, gatedAudio, t1);
    render (*open, openAudio, t2);

    const auto ratios = stepRatios (gatedAudio, openAudio, 8);
    for (int i = 0; i < 8; ++i)
    {
        const float level = levels[4 + i];
        if (level < 0.001f)
            EXPECT_LT (ratios[(size_t) i], 0.01) << "step " << 4 + i;
        else
            EXPECT_NEAR (ratios[(size_t) i], level, 0.02) << "step " << 4 + i;
    }
}

TEST (HostRender, EuclideanPatternGatesOnlyItsOwnBand)
{
    // A 60 Hz tone lives in the Sub band; Sub plays (8, 3) = 0 0 1 0 0 1 0 1 at 1/16, the other
    // bands stay fully open, so the tone is loud on steps 2, 5, 7 only.
    juce::AudioBuffer<float> tone (2, 8 * stepLength);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * i / rate));

    auto gated = host::loadPlugin (rate, blockSize);
    auto open = host::loadPlugin (rate, blockSize);
    ASSERT_NE (gated, nullptr);
    ASSERT_NE (open, nullptr);
    for (auto* plugin : { gated.get(), open.get() })
        for (int b = 1; b <= 4; ++b)
            for (int s = 1; s <= 16; ++s)
                setNormalised (*plugin, "B" + juce::String (b) + " Step " + juce::String (s), 1.0f);
    setNormalised (*gated, "Band 1 (Sub) Euclidean", 1.0f);
    setNormalised (*gated, "Band 1 (Sub) Euc Steps", (8.0f - 1.0f) / 31.0f);
    setNormalised (*gated, "Band 1 (Sub) Euc Pulses", (3.0f - 1.0f) / 31.0f);

    auto gatedAudio = tone, openAudio = tone;
    ScriptedPlayHead t1, t2;
    render (*gated, gatedAudio, t1);
    render (*open, openAudio, t2);

    const auto ratios = stepRatios (gatedAudio, openAudio, 8);
    const bool pulse[8] = { false, false, true, false, false, true, false, true };
    for (int s = 0; s < 8; ++s)
    {
        if (pulse[s])
            EXPECT_GT (ratios[(size_t) s], 0.9) << "step " << s;
        else
            EXPECT_LT (ratios[(size_t) s], 0.2) << "step " << s;
    }
}

TEST (HostRender, StoppedTransportStillGatesWhileSignalIsPresent)
{
    auto plugin = host::loadPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    for (int b = 1; b <= 4; ++b)
        setNormalised (*plugin, "B" + juce::String (b) + " Step 2", 1.0f);   // only step 1 open

    auto audio = noise (3 * stepLength);
    const auto input = audio;
    ScriptedPlayHead transport;
    transport.playing = false;
    transport.ppq = 37.0;   // ignored while stopped: the internal clock starts at 0
    render (*plugin, audio, transport);

    const double inputLevel = rms (input, stepLength + settle, stepLength - settle);
    EXPECT_LT (rms (audio, settle, stepLength - settle), 0.01 * inputLevel) << "step 0 closed";
    EXPECT_GT (rms (audio, stepLength + settle, stepLength - settle), 0.8 * inputLevel) << "step 1 open";
    EXPECT_LT (rms (audio, 2 * stepLength + settle, stepLength - settle), 0.01 * inputLevel) << "step 2 closed";
}

TEST (HostRender, MixAtZeroReturnsTheInputUnchanged)
{
    auto plugin = host::loadPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    setNormalised (*plugin, "Mix", 0.0f);

    auto audio = noise (4 * stepLength);
    const auto input = audio;
    ScriptedPlayHead transport;
    render (*plugin, audio, transport);

    // After the mixer's 50 ms ramp, the default pattern (every level 0) must not be heard.
    int differing = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 4800; i < audio.getNumSamples(); ++i)
            differing += std::memcmp (audio.getReadPointer (c) + i, input.getReadPointer (c) + i, sizeof (float)) != 0 ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST (HostRender, HostTempoOfZeroHoldsThePlayingStep)
{
    // The host plays at tempo 0 at quarter note 1.24, in step 4, the only open one, just before
    // step 5 (1.25). The gate stays open: at any running tempo every 512-sample block would
    // cross into step 5 and close it for part of the block.
    auto plugin = host::loadPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    for (int b = 1; b <= 4; ++b)
        setNormalised (*plugin, "B" + juce::String (b) + " Step 5", 1.0f);

    auto audio = noise (3 * stepLength);
    const auto input = audio;
    ScriptedPlayHead transport;
    transport.ppq = 1.24;
    transport.bpm = 0.0;
    render (*plugin, audio, transport);

    const int length = 3 * stepLength - settle;
    EXPECT_GT (rms (audio, settle, length), 0.8 * rms (input, settle, length));
}
