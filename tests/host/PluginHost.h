#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// What a DAW does to reach the plug-in: find the module, describe it, create instances,
// run the message thread work on the message thread.
namespace host
{
juce::File pluginBundle();

// Runs fn on the message thread and waits for it (the tests run on a thread of their own).
void onMessageThread (const std::function<void()>& fn);

struct MessageThreadDeleter
{
    void operator() (juce::AudioPluginInstance* instance) const;
};
using PluginPtr = std::unique_ptr<juce::AudioPluginInstance, MessageThreadDeleter>;

juce::PluginDescription describePlugin();

// Keeps one instance for the whole run (see PluginHost.cpp); released by main once the message
// loop has stopped.
void keepRunLoopAlive (const juce::PluginDescription& description);
void releaseRunLoopKeeper();

// A new instance, prepared for playback as a DAW prepares it (stereo in and out).
PluginPtr loadPlugin (double sampleRate = 48000.0, int blockSize = 512);

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);
} // namespace host
