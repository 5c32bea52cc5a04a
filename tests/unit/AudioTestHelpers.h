#pragma once

#include "PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <functional>

// Small helpers the audio tests share: plain parameter values, test signals, measurements.
namespace audiotest
{
inline void setPlain (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* param = state.getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline void setPlain (QuorvaneAudioProcessor& p, const juce::String& id, float value)
{
    setPlain (p.apvts, id, value);
}

inline void setBand (QuorvaneAudioProcessor& p, int band, quorvane::ids::BandSetting setting, float value)
{
    setPlain (p, quorvane::ids::bandParamId (band, setting), value);
}

// The same drawn pattern on every band: levels[i] for step i.
inline void drawOnAllBands (QuorvaneAudioProcessor& p, const std::vector<float>& levels)
{
    for (int b = 0; b < quorvane::ids::numBands; ++b)
        for (int s = 0; s < (int) levels.size(); ++s)
            setPlain (p, quorvane::ids::stepParamId (b, s), levels[(size_t) s]);
}

// Uniform noise in [-amplitude, amplitude], the same on every channel unless independent.
inline juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, int seed, bool independent = false)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
    {
        if (! independent && c > 0)
        {
            buffer.copyFrom (c, 0, buffer, 0, 0, samples);
            continue;
        }
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
    }
    return buffer;
}

inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return std::sqrt (sum / length);
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// Bit for bit the same float.
inline bool sameFloat (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

inline bool sameSamples (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (! sameFloat (a.getSample (channelA, i), b.getSample (channelB, i)))
            return false;
    return true;
}

// Feeds `input` through the processor in blocks of blockSize (the last one shorter), in place;
// beforeBlock (start, length) runs before each block (to move a play head, change parameters).
inline void renderInBlocks (juce::AudioProcessor& p, juce::AudioBuffer<float>& audio, int blockSize,
                            const std::function<void (int, int)>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, audio.getNumSamples() - start);
        if (beforeBlock)
            beforeBlock (start, length);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        p.processBlock (view, midi);
    }
}
} // namespace audiotest
