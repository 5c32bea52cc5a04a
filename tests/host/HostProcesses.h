#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <set>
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

// The page process's own ends of its two pipes to the host, as JUCE hands them to it: the one it
// reads the host's messages from, and the one it writes its own to.
struct PagePipeEnds
{
    int reading = -1;
    int writing = -1;
};
std::optional<PagePipeEnds> pagePipeEnds (const ProcessInfo& page);

// Opens another process's descriptor anew, through /proc: the same pipe or file, now held by this
// process too. -1 when it can't.
int openDescriptorOf (int pid, int fd, int flags);

// The descriptors this process has open now.
int countOpenDescriptors();

// The pipes a process holds open at descriptors from firstDescriptor on, by the kernel's name for
// each ("pipe:[1234]").
std::set<juce::String> pipesHeldBy (int pid, int firstDescriptor = 0);

// What the kernel counts for the children this process has reaped. Any child that ran, however
// briefly, adds to it once reaped; one not yet reaped shows in childProcesses().
struct ReapedChildrenUsage
{
    long minorFaults = 0;
    long majorFaults = 0;
    long cpuMicroseconds = 0;

    bool operator== (const ReapedChildrenUsage& o) const
    {
        return minorFaults == o.minorFaults && majorFaults == o.majorFaults && cpuMicroseconds == o.cpuMicroseconds;
    }
};
ReapedChildrenUsage reapedChildrenUsage();
} // namespace host
