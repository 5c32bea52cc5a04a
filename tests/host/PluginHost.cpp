#include "PluginHost.h"

#include <gtest/gtest.h>

namespace host
{
juce::File pluginBundle()
{
    return juce::File (QUORVANE_VST3_BUNDLE);
}

void onMessageThread (const std::function<void()>& fn)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        fn();
        return;
    }

    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] {
        fn();
        done.signal();
    });
    done.wait();
}

void MessageThreadDeleter::operator() (juce::AudioPluginInstance* instance) const
{
    // JUCE's VST3 hosting still calls, within the same turn of the event loop, the fd callbacks
    // of a run loop that the deletion of the last instance destroys. Give the plug-in's pending
    // events (those of a just closed editor) a moment to be handled first.
    juce::Thread::sleep (200);
    onMessageThread ([instance] { delete instance; });
}

juce::PluginDescription describePlugin()
{
    juce::PluginDescription description;
    onMessageThread ([&] {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, pluginBundle().getFullPathName());
        if (found.size() == 1)
            description = *found[0];
    });
    return description;
}

PluginPtr loadPlugin (double sampleRate, int blockSize)
{
    const auto description = describePlugin();
    PluginPtr plugin;
    onMessageThread ([&] {
        juce::VST3PluginFormat format;
        juce::String error;
        plugin.reset (format.createInstanceFromDescription (description, sampleRate, blockSize, error).release());
        if (plugin == nullptr)
            ADD_FAILURE() << "could not load " << pluginBundle().getFullPathName() << ": " << error;
    });
    if (plugin != nullptr)
    {
        plugin->enableAllBuses();
        plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
    }
    return plugin;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (256) == name)
            return p;
    return nullptr;
}
} // namespace host
