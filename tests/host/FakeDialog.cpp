#include "FakeDialog.h"
#include "HostProcesses.h"
#include "PluginHost.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace host
{
namespace
{
std::atomic<bool> installed { false };
} // namespace

juce::String FakeDialog::Request::title() const
{
    for (const auto& arg : arguments)
        if (arg.startsWith ("--title="))
            return arg.fromFirstOccurrenceOf ("=", false, false);
    return {};
}

FakeDialog::FakeDialog()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("quorvane-fake-dialog-" + juce::String (::getpid())))
{
    folder.deleteRecursively();
    folder.createDirectory();

    const auto bin = juce::File (QUORVANE_FAKE_DIALOG_BIN).getFullPathName();
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // Set where JUCE starts its child processes, so no start reads the environment mid-change.
    onMessageThread ([&] {
        ::setenv ("QUORVANE_FAKE_DIALOG_DIR", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("PATH", (bin + ":" + path).toRawUTF8(), 1);
        // Otherwise JUCE would prefer an installed kdialog.
        ::unsetenv ("KDE_FULL_SESSION");
    });
    installed = true;
}

FakeDialog::~FakeDialog()
{
    folder.deleteRecursively();
}

FakeDialog& fakeDialog()
{
    static FakeDialog dialog;
    return dialog;
}

bool FakeDialog::isInstalled()
{
    return installed;
}

std::optional<FakeDialog::Request> FakeDialog::waitForRequest (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        // Oldest first.
        std::set<int> pids;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "asked-*"))
            if (file.getFileExtension().isEmpty())
                pids.insert (file.getFileName().fromFirstOccurrenceOf ("asked-", false, false).getIntValue());

        for (const auto pid : pids)
        {
            if (pid <= 0 || returned.count (pid) != 0)
                continue;

            const auto file = folder.getChildFile ("asked-" + juce::String (pid));
            auto lines = juce::StringArray::fromLines (file.loadFileAsString());
            lines.removeEmptyStrings();
            Request request;
            request.pid = pid;
            request.startFolder = juce::File (lines[0]);
            lines.remove (0);
            request.arguments = lines;
            returned.insert (pid);
            return request;
        }
        if (juce::Time::getMillisecondCounter() >= end)
            return std::nullopt;
        juce::Thread::sleep (10);
    }
}

void FakeDialog::choose (const Request& request, const juce::File& chosen)
{
    answer (request, chosen.getFullPathName());
}

void FakeDialog::cancel (const Request& request)
{
    answer (request, {});
}

void FakeDialog::answer (const Request& request, const juce::String& text)
{
    const auto name = "answer-" + juce::String (request.pid);
    const auto temporary = folder.getChildFile (name + ".tmp");
    temporary.replaceWithText (text);
    temporary.moveFileTo (folder.getChildFile (name));
}

bool FakeDialog::hasEnded (const Request& request)
{
    // A zombie has not ended for the host: it stays in its process table until reaped. A reaped
    // dialog's number may go to another program.
    const auto info = processInfo (request.pid);
    return ! info.has_value() || info->name != "zenity";
}

bool FakeDialog::waitUntilEnded (const Request& request, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs && ! hasEnded (request); waited += 10)
        juce::Thread::sleep (10);
    return hasEnded (request);
}
} // namespace host
