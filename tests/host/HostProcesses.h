#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The processes the test host itself started, or the plug-in started inside it, as the system
// lists them: whatever the plug-in leaves behind shows here, zombies included.
namespace host
{
struct ProcessInfo
{
    int pid = 0;
    int parent = 0;
    juce::String name;         // as the kernel gives it (at most 15 characters)
    char state = '?';          // 'Z' for a zombie that no one has reaped
    juce::String commandLine;  // arguments joined by blanks; empty for a zombie
};

// The process of that number as /proc shows it now; nothing once it is gone entirely.
std::optional<ProcessInfo> processInfo (int pid);

// The processes whose parent is this process.
std::vector<ProcessInfo> childProcesses();

// Waits until this process has no child left, or timeoutMs passes; returns those still there.
std::vector<ProcessInfo> waitForNoChildProcesses (int timeoutMs = 3000);

// Waits until the process is gone entirely: ended and reaped.
bool waitUntilGone (int pid, int timeoutMs = 5000);

// The web view's page process of the open editor: the child running JUCE's web view helper.
std::optional<ProcessInfo> pageProcess();

juce::String describe (const std::vector<ProcessInfo>&);
} // namespace host
