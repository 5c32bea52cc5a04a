#pragma once

#include "PluginHost.h"
#include "Polling.h"

// What the host-side tests do to a hosted instance's parameters and audio.
namespace host
{
// Polls a host-side parameter until it reaches the normalised value (an edit in the page travels
// asynchronously).
inline bool waitForParameter (juce::AudioProcessorParameter& p, float expected, int timeoutMs = 5000)
{
    return waitUntil ([&p, expected] { return std::abs (p.getValue() - expected) < 0.005f; }, timeoutMs);
}

// Sets a normalised value as host automation does, on the message thread.
inline void setFromHost (juce::AudioProcessorParameter& p, float value)
{
    onMessageThread ([&] {
        p.beginChangeGesture();
        p.setValueNotifyingHost (value);
        p.endChangeGesture();
    });
}

inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude = 0.5f)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
}
} // namespace host
