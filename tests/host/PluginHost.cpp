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

namespace
{
// A new instance's edit controller announces the state JUCE's hosting restored into it with a
// restart from the message loop, after the call. JUCE's hosting then reads every parameter back
// from the controller, undoing any value set from another thread that it has not passed on yet.
struct RestartWatch final : juce::AudioProcessorListener
{
    juce::WaitableEvent restarted;

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged && details.parameterInfoChanged)
            restarted.signal();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
};
} // namespace

PluginPtr loadPlugin (double sampleRate, int blockSize)
{
    const auto description = describePlugin();
    keepRunLoopAlive (description);
    PluginPtr plugin;
    RestartWatch watch;
    onMessageThread ([&] {
        juce::VST3PluginFormat format;
        juce::String error;
        plugin.reset (format.createInstanceFromDescription (description, sampleRate, blockSize, error).release());
        if (plugin == nullptr)
            ADD_FAILURE() << "could not load " << pluginBundle().getFullPathName() << ": " << error;
        else
            plugin->addListener (&watch);
    });
    if (plugin != nullptr)
    {
        // So the instance is handed over only once that restart is done.
        const auto restarted = watch.restarted.wait (10000);
        onMessageThread ([&] { plugin->removeListener (&watch); });
        EXPECT_TRUE (restarted) << "the new instance's controller never announced its restored state";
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
