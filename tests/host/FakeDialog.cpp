#include "FakeDialog.h"
#include "HostProcesses.h"
#include "Polling.h"
#include "PluginHost.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace host
{
namespace
{
std::atomic<bool> installed { false };

// As the real programs were seen to read their arguments (zenity 3.44, kdialog 22.12): zenity opens
// in the folder part of an absolute --filename= and otherwise in its working directory, and
// proposes the part after the last '/'. kdialog opens in a start that is a folder or ends in '/',
// and otherwise in the start's parent, proposing its name.
void readStart (FakeDialog::Request& request)
{
    const auto& args = request.arguments;
    if (request.program == "zenity")
    {
        juce::String path;
        for (const auto& arg : args)
            if (arg.startsWith ("--filename="))
                path = arg.fromFirstOccurrenceOf ("=", false, false);
        request.opensIn = ! juce::File::isAbsolutePath (path) ? request.workingDirectory
                          : path.endsWith ("/")               ? juce::File (path)
                                                              : juce::File (path).getParentDirectory();
        request.proposedName = path.fromLastOccurrenceOf ("/", false, false);
        return;
    }

    int mode = -1;
    for (const auto* option : { "--getsavefilename", "--getopenfilename", "--getexistingdirectory" })
        if (args.contains (option))
            mode = args.indexOf (option);
    if (mode < 0 || mode + 1 >= args.size())
        return;
    const auto path = args[mode + 1];
    const auto start = request.workingDirectory.getChildFile (path);
    const bool isFolder = path.endsWith ("/") || start.isDirectory();
    request.opensIn = isFolder ? start : start.getParentDirectory();
    request.proposedName = isFolder ? juce::String() : start.getFileName();
}
} // namespace

juce::String FakeDialog::Request::title() const
{
    for (const auto& arg : arguments)
        if (arg.startsWith ("--title="))
            return arg.fromFirstOccurrenceOf ("=", false, false);
    return {};
}

bool FakeDialog::Request::isSave() const
{
    return arguments.contains (program == "kdialog" ? "--getsavefilename" : "--save");
}

juce::String FakeDialog::program()
{
    return juce::SystemStats::getEnvironmentVariable ("QUORVANE_FAKE_DIALOG", {}) == "kdialog" ? "kdialog" : "zenity";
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
        // JUCE runs kdialog in a KDE session, and zenity otherwise.
        if (program() == "kdialog")
            ::setenv ("KDE_FULL_SESSION", "true", 1);
        else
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
            request.workingDirectory = juce::File (lines[0]);
            request.program = lines[1];
            lines.removeRange (0, 2);
            request.arguments = lines;
            readStart (request);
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
    return ! info.has_value() || info->name != request.program;
}

bool FakeDialog::waitUntilEnded (const Request& request, int timeoutMs)
{
    return waitUntil ([&request] { return hasEnded (request); }, timeoutMs);
}
} // namespace host
