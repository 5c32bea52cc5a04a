#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Xlib has one error handler for the whole process, shared by every connection in it: a DAW's
// (GTK's default, or Xlib's own) ends the process on any error it has not trapped. The test host
// records instead every error that reaches it, but those on the display connection of its own
// JUCE (its windows ask for atoms a bare Xvfb lacks).
namespace host
{
struct XErrorSeen
{
    int errorCode = 0;
    int requestCode = 0;
    unsigned long resource = 0;
};

// From now on, every X error that reaches the process's handler is recorded. Call on the message
// thread once JUCE has opened its display; does nothing without a display.
void recordXErrorsReachingTheProcessHandler();

std::vector<XErrorSeen> xErrorsSeen();

juce::String describe (const std::vector<XErrorSeen>&);
} // namespace host
