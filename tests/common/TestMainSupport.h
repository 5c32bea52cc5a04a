// What the test programs' entry points share.
#pragma once

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace testmain
{
// Points HOME at a fresh folder of this process's own and returns it (an empty path on failure).
// Presets are written under HOME, and ctest runs many test processes side by side.
inline juce::File useFreshHome (const char* prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (juce::String (prefix) + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    const juce::File home (pattern);
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return home;
}

// Runs the tests on a second thread while JUCE's message loop runs on this one, as in a host,
// so work the tests hand to the message thread really runs there. JUCE must be initialised.
inline int runTestsBesideMessageLoop()
{
    int result = 1;
    std::thread runner ([&result] {
        result = RUN_ALL_TESTS();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    runner.join();
    return result;
}
} // namespace testmain
