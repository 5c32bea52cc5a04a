#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace host
{
// Asks the condition every stepMs until it holds or timeoutMs has passed; answers it a last time.
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs, int stepMs = 10)
{
    for (int waited = 0; waited < timeoutMs; waited += stepMs)
    {
        if (condition())
            return true;
        juce::Thread::sleep (stepMs);
    }
    return condition();
}
} // namespace host
