// Entry point of the concurrency tests. JUCE's message loop runs on the main thread, as in a
// host, so the code the tests hand to it really runs on the message thread; the tests themselves
// run on a second thread.
#include "../common/TestMainSupport.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    const auto home = testmain::useFreshHome ("quorvane-threads-home");
    if (home.getFullPathName().isEmpty())
        return 1;

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = testmain::runTestsBesideMessageLoop();
    }

    home.deleteRecursively();
    return result;
}
