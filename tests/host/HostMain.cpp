// The test host's entry point. JUCE's message loop runs on the main thread, as in a DAW;
// the tests run on a second thread and hand message-thread work over to it.
#include "PluginHost.h"
#include "XErrors.h"
#include "../common/TestMainSupport.h"

#include <sys/stat.h>

// SIGPIPE keeps its default action, which ends the process: a DAW need not ignore it, so nothing
// the plug-in does may raise it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    const auto home = testmain::useFreshHome ("quorvane-host-home");
    if (home.getFullPathName().isEmpty())
        return 1;

    // A desktop session gives its programs a private runtime folder. Without one, GLib's
    // programs (the page process) put what belongs there into the user's cache folder.
    const auto runtime = home.getChildFile ("runtime");
    if (! runtime.createDirectory() || ::chmod (runtime.getFullPathName().toRawUTF8(), 0700) != 0)
        return 1;
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);

    // Counting as a standalone app keeps JUCE's X11 setup complete enough to open editors.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        host::recordXErrorsReachingTheProcessHandler();
        result = testmain::runTestsBesideMessageLoop();
        host::releaseRunLoopKeeper();
    }

    home.deleteRecursively();
    return result;
}
