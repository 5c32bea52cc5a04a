/*
 * Lists and inspects processes by reading Linux /proc. childProcesses scans the numeric
 * directories under /proc, parses each one's stat through processInfo and keeps those whose parent
 * is this process. The wait helpers re-run these reads through waitUntil until a condition holds
 * or time runs out. pageProcess picks out the web view helper child by a marker in its command
 * line, and pagePipeEnds reads the two descriptor numbers that follow its flag. pipesHeldBy and
 * openDescriptorOf work on a process's /proc/<pid>/fd links, and reapedChildrenUsage reads
 * getrusage for reaped children.
 */
#include "HostProcesses.h"
#include "Polling.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace host
{
std::optional<ProcessInfo> processInfo (int pid)
{
    const juce::File dir ("/proc/" + juce::String (pid));
    // "<pid> (<name>) <state> <ppid> ...": the name may itself hold blanks and brackets.
    const auto stat = dir.getChildFile ("stat").loadFileAsString();
    // A missing or unreadable stat file reads as empty, so a process that has vanished gives
    // nullopt.
    if (stat.isEmpty())
        return std::nullopt;

    ProcessInfo info;
    info.pid = pid;
    // The name runs from the first '(' to the last ')', because the name itself may contain ')'.
    // For "12 (a) b) S 7 ...", name is "a) b", rest is "S 7 ...", state is 'S' and parent is 7.
    info.name = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
    const auto rest = stat.fromLastOccurrenceOf (")", false, false).trimStart();
    info.state = (char) rest[0];
    info.parent = rest.fromFirstOccurrenceOf (" ", false, false).getIntValue();

    // The arguments, each ended by a nul.
    juce::MemoryBlock arguments;
    dir.getChildFile ("cmdline").loadFileAsData (arguments);
    auto* bytes = static_cast<char*> (arguments.getData());
    // Turning every nul into a blank joins the arguments, and the trim drops the blank left by the
    // final nul. A zombie's empty cmdline gives an empty string.
    std::replace (bytes, bytes + arguments.getSize(), '\0', ' ');
    info.commandLine = juce::String::fromUTF8 (bytes, (int) arguments.getSize()).trim();
    return info;
}

std::vector<ProcessInfo> childProcesses()
{
    std::vector<ProcessInfo> children;
    for (const auto& dir : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto pid = dir.getFileName().getIntValue();
        // Skips entries such as "self", and the round trip back to text also rejects names like
        // "12x" that getIntValue would still read as 12.
        if (pid <= 0 || dir.getFileName() != juce::String (pid))
            continue;
        // The process may end between the listing and the read, in which case processInfo returns
        // nullopt and it is skipped.
        if (const auto info = processInfo (pid); info && info->parent == (int) ::getpid())
            children.push_back (*info);
    }
    return children;
}

std::vector<ProcessInfo> waitForNoChildProcesses (int timeoutMs)
{
    std::vector<ProcessInfo> children;
    // Polls every 20 ms and keeps the last snapshot, so the result is empty on success and lists
    // the stragglers on timeout.
    waitUntil ([&] { children = childProcesses(); return children.empty(); }, timeoutMs, 20);
    return children;
}

bool waitUntilGone (int pid, int timeoutMs)
{
    // A zombie still has a readable stat, so this only turns true once the process has also been
    // reaped.
    return waitUntil ([pid] { return ! processInfo (pid).has_value(); }, timeoutMs);
}

std::optional<ProcessInfo> pageProcess()
{
    for (const auto& child : childProcesses())
        if (child.commandLine.contains ("juce_gtkWebkitMain") || child.commandLine.contains ("--juce-gtkwebkitfork-child"))
            return child;
    return std::nullopt;
}

juce::String describe (const std::vector<ProcessInfo>& processes)
{
    juce::StringArray lines;
    for (const auto& p : processes)
        lines.add (juce::String (p.pid) + " (" + p.name + ") " + juce::String::charToString (p.state) + " " + p.commandLine);
    return lines.joinIntoString ("; ");
}

std::optional<PagePipeEnds> pagePipeEnds (const ProcessInfo& page)
{
    const auto arguments = juce::StringArray::fromTokens (page.commandLine, " ", "");
    const auto flag = arguments.indexOf ("--juce-gtkwebkitfork-child");
    // Both descriptor numbers must follow the flag; if fewer than two tokens come after it, there
    // is nothing to return.
    if (flag < 0 || flag + 2 >= arguments.size())
        return std::nullopt;
    return PagePipeEnds { arguments[flag + 1].getIntValue(), arguments[flag + 2].getIntValue() };
}

int openDescriptorOf (int pid, int fd, int flags)
{
    // Yields -1 when open fails.
    return ::open (("/proc/" + juce::String (pid) + "/fd/" + juce::String (fd)).toRawUTF8(), flags);
}

int countOpenDescriptors()
{
    return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
}

std::set<juce::String> pipesHeldBy (int pid, int firstDescriptor)
{
    std::set<juce::String> pipes;
    for (const auto& link : juce::File ("/proc/" + juce::String (pid) + "/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
    {
        // readlink does not add a terminating nul, so the buffer starts zeroed and at most 63
        // bytes are read into it.
        char target[64] {};
        if (link.getFileName().getIntValue() >= firstDescriptor
            && ::readlink (link.getFullPathName().toRawUTF8(), target, sizeof (target) - 1) > 0 && juce::String (target).startsWith ("pipe:"))
            pipes.insert (target);
    }
    return pipes;
}

ReapedChildrenUsage reapedChildrenUsage()
{
    rusage usage {};
    ::getrusage (RUSAGE_CHILDREN, &usage);
    // Adds seconds and microseconds into one count; user and system time are then summed.
    const auto micros = [] (const timeval& t) { return (long) t.tv_sec * 1000000L + (long) t.tv_usec; };
    return { usage.ru_minflt, usage.ru_majflt, micros (usage.ru_utime) + micros (usage.ru_stime) };
}
} // namespace host
