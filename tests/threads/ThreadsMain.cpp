// Entry point of the concurrency tests. JUCE's message loop runs on the main thread, as in a
// host, so the code the tests hand to it really runs on the message thread; the tests themselves
// run on a second thread.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    // Presets are written under HOME: each process gets a fresh folder of its own.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("quorvane-threads-home-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;
    const juce::File home (pattern);
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        std::thread runner ([&result] {
            result = RUN_ALL_TESTS();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
        juce::MessageManager::getInstance()->runDispatchLoop();
        runner.join();
    }

    home.deleteRecursively();
    return result;
}
