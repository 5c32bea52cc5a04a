// Runs the unit tests with JUCE initialised and HOME pointed at a fresh temporary folder, so
// the preset folders the processor writes never touch the real home.
#include "../common/TestMainSupport.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto home = testmain::useFreshHome ("quorvane-unit-home");
    if (home.getFullPathName().isEmpty())
        return 1;

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
