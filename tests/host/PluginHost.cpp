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
    onMessageThread ([instance] { delete instance; });
}

namespace
{
// JUCE's VST3 hosting shares one run loop between all instances and destroys it with the last
// one; but its event loop may still call, in the same turn, an fd callback of that run loop it
// collected before the deletion, which then touches freed memory. One instance kept for the
// whole run keeps the run loop alive, so a test deleting its own instance is always safe.
std::unique_ptr<juce::AudioPluginInstance> runLoopKeeper;
} // namespace

void keepRunLoopAlive (const juce::PluginDescription& description)
{
    onMessageThread ([&] {
        if (runLoopKeeper != nullptr)
            return;
        juce::VST3PluginFormat format;
        juce::String error;
        runLoopKeeper = format.createInstanceFromDescription (description, 44100.0, 512, error);
    });
}

void releaseRunLoopKeeper()
{
    runLoopKeeper.reset();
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
    keepRunLoopAlive (description);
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
