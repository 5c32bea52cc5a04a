/*
 * Redirects JUCE's logging into a list for tests: construction installs this object and remembers
 * the logger it replaces, and destruction puts that one back.
 */
#pragma once

#include <juce_core/juce_core.h>

// Becomes JUCE's current logger while it lives and keeps every line.
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray lines() const
    {
        const juce::ScopedLock sl (lock);
        return captured;
    }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        captured.clear();
    }

protected:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        captured.add (message);
    }

private:
    juce::Logger* previous;
    // Messages may arrive from other threads, so reading, clearing and appending all take this
    // lock, and lines() returns a copy.
    juce::CriticalSection lock;
    juce::StringArray captured;
};
