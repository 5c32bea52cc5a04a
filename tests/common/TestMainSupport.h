// What the test programs' entry points share.
#pragma once

#include "FreshHome.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <thread>

namespace testmain
{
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
