#include "XErrors.h"

// For the test host's own display connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <mutex>

namespace host
{
namespace
{
std::mutex seenLock;
std::vector<XErrorSeen> seen;
std::atomic<Display*> hostsOwnDisplay { nullptr };

// Called by Xlib on whichever thread read the error, with no display lock held. The test host's
// own windows ask for window-manager atoms that a bare Xvfb lacks: those errors are the test
// host's, not the plug-in's.
int recordError (Display* display, XErrorEvent* event)
{
    if (display == hostsOwnDisplay.load())
        return 0;
    const std::lock_guard<std::mutex> lock (seenLock);
    seen.push_back ({ event->error_code, event->request_code, event->resourceid });
    return 0;
}
} // namespace

void recordXErrorsReachingTheProcessHandler()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return;
    // Opens JUCE's display, which installs JUCE's own handler first.
    hostsOwnDisplay = juce::XWindowSystem::getInstance()->getDisplay();
    XSetErrorHandler (recordError);
}

std::vector<XErrorSeen> xErrorsSeen()
{
    const std::lock_guard<std::mutex> lock (seenLock);
    return seen;
}

juce::String describe (const std::vector<XErrorSeen>& errors)
{
    juce::StringArray lines;
    for (const auto& e : errors)
        lines.add ("error " + juce::String (e.errorCode) + " on request " + juce::String (e.requestCode)
                   + " for resource 0x" + juce::String::toHexString ((juce::int64) e.resource));
    return lines.joinIntoString ("; ");
}
} // namespace host
