#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A host transport the tests drive by hand: playing or stopped, with or without a song position
// and tempo. advance() moves the song position on by one block, as a playing host does.
struct ScriptedPlayHead final : public juce::AudioPlayHead
{
    bool givesPosition = true;
    bool playing = true;
    juce::Optional<double> ppq = 0.0;
    juce::Optional<double> bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! givesPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setBpm (bpm);
        return info;
    }

    void advance (int numSamples, double sampleRate)
    {
        if (playing && ppq.hasValue())
            ppq = *ppq + (double) numSamples * bpm.orFallback (120.0) / (sampleRate * 60.0);
    }
};
