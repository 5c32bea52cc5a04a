// The test host's entry point. JUCE's message loop runs on the main thread, as in a DAW;
// the tests run on a second thread and hand message-thread work over to it.
#include "PluginHost.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    // The web view's helper process talks over pipes; a helper that dies must not kill the host.
    std::signal (SIGPIPE, SIG_IGN);

    // mkdtemp: ctest runs many of these processes side by side, each needs a folder of its own.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("quorvane-host-home-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;
    const juce::File home (pattern);
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Counting as a standalone app keeps JUCE's X11 setup complete enough to open editors.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        std::thread runner ([&result] {
            result = RUN_ALL_TESTS();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
        juce::MessageManager::getInstance()->runDispatchLoop();
        runner.join();
        host::releaseRunLoopKeeper();
    }

    home.deleteRecursively();
    return result;
}
