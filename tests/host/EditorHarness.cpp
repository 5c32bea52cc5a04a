/*
 * Lets tests open the hosted plug-in's editor and run scripts in its page through folders of
 * request and answer files. The first call to probeRoot makes a per-process probe folder and sets
 * the environment before any editor's helper process starts. EditorSession then waits for a new
 * subfolder to appear there and uses it as its channel. evaluate writes each script under a
 * temporary name, renames it and polls for the matching answer; evaluateUntil and waitForPage
 * repeat it. Window work runs on the message thread through onMessageThread, and external tools
 * run through posix_spawn to count windows and take screenshots.
 */
#include "EditorHarness.h"
#include "Polling.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace host
{
namespace
{
// The folder the probe module makes its channels in; one per test process.
struct ProbeRoot
{
    // The process id in the name keeps test processes running side by side apart.
    ProbeRoot()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quorvane-web-probe-" + juce::String (::getpid())))
    {
        // Cleared first, in case an earlier process with the same id left a folder behind.
        folder.deleteRecursively();
        folder.createDirectory();
        // Set before the first editor starts its web view's helper process, which inherits them.
        ::setenv ("QUORVANE_WEB_PROBE_DIR", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("GTK_MODULES", QUORVANE_WEB_PAGE_PROBE, 1);
    }

    ~ProbeRoot() { folder.deleteRecursively(); }

    // Only immediate subfolders: each one is one page's channel.
    juce::Array<juce::File> channels() const
    {
        return folder.findChildFiles (juce::File::findDirectories, false);
    }

    juce::File folder;
};

ProbeRoot& probeRoot()
{
    // Created on first call and destroyed at exit, which removes the folder.
    static ProbeRoot root;
    return root;
}

class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("Quorvane editor", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        // The window owns the editor and deletes it when destroyed; true makes the window follow
        // the editor's size.
        setContentOwned (editor, true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }
};

// Not juce::ChildProcess: it builds the argument list after fork(), and in a process with other
// threads the child can then wait forever on an allocator lock held at the moment of the fork
// (the sanitizers' allocator has no fork handler). posix_spawn allocates nothing in the child.
juce::String runAndRead (const juce::StringArray& command)
{
    // argv points into these strings, so args must stay alive and unchanged until the spawn.
    std::vector<std::string> args;
    for (const auto& arg : command)
        args.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    int fds[2];
    // An argv of size 1 holds only the terminator, meaning an empty command. O_CLOEXEC keeps both
    // pipe ends out of the child; the dup2 action gives it an inheritable copy as stdout.
    if (argv.size() < 2 || ::pipe2 (fds, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const bool started = ::posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    // The write end is closed before reading, so read reports end-of-file once the child exits
    // instead of blocking forever.
    juce::MemoryOutputStream output;
    if (started)
    {
        char buffer[4096];
        for (;;)
        {
            // Reads until end-of-file or an error, retrying only on EINTR.
            const auto n = ::read (fds[0], buffer, sizeof (buffer));
            if (n > 0)
                output.write (buffer, (size_t) n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        int status = 0;
        // Reaps the child, retrying after signal interruptions; its exit status is ignored.
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    }
    ::close (fds[0]);
    return output.toUTF8();
}
} // namespace

std::unique_ptr<juce::DocumentWindow> openEditorWindow (juce::AudioPluginInstance& plugin)
{
    // Makes sure the environment is set before the editor starts a helper process that inherits
    // it.
    probeRoot();
    std::unique_ptr<juce::DocumentWindow> window;
    onMessageThread ([&] {
        if (auto* editor = plugin.createEditorIfNeeded())
            window = std::make_unique<EditorWindow> (editor);
    });
    return window;
}

EditorSession::EditorSession (juce::AudioPluginInstance& plugin)
{
    auto& root = probeRoot();
    // Channels already there belong to earlier editors; only a new one is taken.
    const auto before = root.channels();

    window = openEditorWindow (plugin);
    if (window == nullptr)
    {
        ADD_FAILURE() << "the plug-in made no editor";
        return;
    }

    // The editor's helper process announces itself once it shows its web view.
    for (int waited = 0; waited < 30000 && channel == juce::File(); waited += 20)
    {
        // Polls every 20 ms for up to 30 s; when several new channels appear, the last one listed
        // wins.
        for (const auto& dir : root.channels())
            if (! before.contains (dir))
                channel = dir;
        juce::Thread::sleep (20);
    }
    if (channel == juce::File())
        ADD_FAILURE() << "the editor's web view did not appear";
}

EditorSession::~EditorSession()
{
    close();
}

void EditorSession::close()
{
    if (window == nullptr)
        return;
    // Moved out before the reset, so a second close or the destructor finds window null and
    // returns.
    auto closing = std::move (window);
    onMessageThread ([&closing] { closing.reset(); });
    channel = juce::File();
}

JsResult EditorSession::evaluate (const juce::String& functionBody, int timeoutMs)
{
    JsResult result;
    if (channel == juce::File())
    {
        result.error = "no page channel";
        return result;
    }

    // Each request gets a fresh id, so a late answer to a timed-out request is never taken for a
    // newer one.
    const auto id = juce::String (nextRequest++);
    const auto request = channel.getChildFile (id + ".js");
    const auto answer = channel.getChildFile (id + ".json");
    const auto temporary = channel.getChildFile (id + ".tmp");
    // Written under .tmp and then moved to .js, so the probe only sees a complete script.
    temporary.replaceWithText (functionBody);
    temporary.moveFileTo (request);

    for (int waited = 0; waited < timeoutMs; waited += 5)
    {
        if (answer.existsAsFile())
        {
            const auto parsed = juce::JSON::parse (answer.loadFileAsString());
            answer.deleteFile();
            // An answer without ok reads as false.
            result.ok = static_cast<bool> (parsed["ok"]);
            result.value = parsed["value"];
            result.error = parsed["error"].toString();
            return result;
        }
        juce::Thread::sleep (5);
    }
    // Withdraws the request, so if the probe has not read it yet it never runs.
    request.deleteFile();
    result.error = "no answer within " + juce::String (timeoutMs) + " ms";
    return result;
}

JsResult EditorSession::evaluateUntil (const juce::String& functionBody,
                                       const std::function<bool (const juce::var&)>& accept,
                                       int timeoutMs)
{
    // At least one evaluation runs even with timeoutMs 0, and each evaluate has its own 10 s
    // limit, so the total can exceed timeoutMs.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    JsResult result;
    do
    {
        result = evaluate (functionBody);
        if (result.ok && accept (result.value))
            return result;
        juce::Thread::sleep (20);
    } while (juce::Time::getMillisecondCounter() < end);
    return result;
}

bool EditorSession::waitForPage (int timeoutMs)
{
    const auto r = evaluateUntil ("return document.readyState === 'complete'"
                                  " && typeof window.__JUCE__ === 'object'"
                                  " && typeof window.updatePlayhead === 'function'"
                                  " && typeof window.restoreTooltipState === 'function';",
                                  [] (const juce::var& v) { return v.isBool() && static_cast<bool> (v); },
                                  timeoutMs);
    // evaluateUntil returns its last attempt even when accept never held, so the result is checked
    // again.
    return r.ok && static_cast<bool> (r.value);
}

juce::Rectangle<int> editorBounds (juce::DocumentWindow& window)
{
    juce::Rectangle<int> bounds;
    onMessageThread ([&] {
        if (auto* content = window.getContentComponent())
            bounds = content->getScreenBounds();
    });
    return bounds;
}

juce::Rectangle<int> EditorSession::editorBounds() const
{
    return window != nullptr ? host::editorBounds (*window) : juce::Rectangle<int>();
}

unsigned long EditorSession::pageWindow (int timeoutMs) const
{
    const auto file = channel.getChildFile ("window");
    // The probe writes the id as text to a file named window; it is parsed as a decimal number,
    // and 0 means no channel or a time-out.
    if (channel == juce::File() || ! waitUntil ([&file] { return file.existsAsFile(); }, timeoutMs))
        return 0;
    return (unsigned long) file.loadFileAsString().trim().getLargeIntValue();
}

void EditorSession::setContentScale (float scale)
{
    onMessageThread ([&] {
        if (window != nullptr)
            if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (window->getContentComponent()))
                editor->setScaleFactor (scale);
    });
}

juce::String withJuce (const juce::String& body)
{
    // The import works with await because evaluate runs the body inside an async function.
    return "const Juce = await import('/js/juce/index.js');\n" + body;
}

JsResult callNative (EditorSession& session, const juce::String& name, const juce::String& jsonArgs)
{
    // jsonArgs goes unchanged between the call's parentheses, so an empty string calls with no
    // arguments.
    return session.evaluate (withJuce ("return await Juce.getNativeFunction(" + name.quoted ('\'') + ")(" + jsonArgs + ");"));
}

int countWindowsNamed (const juce::String& text)
{
    // xwininfo prints each window name in double quotes, so matching the opening quote plus text
    // counts names that start with text.
    const auto tree = runAndRead ({ "xwininfo", "-root", "-tree" });
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (tree))
        if (line.contains ("\"" + text))
            ++count;
    return count;
}

int waitForWindowCount (const juce::String& text, int expected, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // Counts once before the loop, so a count that is already right returns without sleeping.
    auto count = countWindowsNamed (text);
    while (count != expected && juce::Time::getMillisecondCounter() < end)
    {
        juce::Thread::sleep (20);
        count = countWindowsNamed (text);
    }
    return count;
}

bool saveScreenshot (const juce::String& name)
{
    const auto folder = juce::File (QUORVANE_TEST_ARTIFACTS_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    // An old picture is removed first, so the size check reflects only this capture.
    file.deleteFile();
    runAndRead ({ "import", "-window", "root", file.getFullPathName() });
    return file.getSize() > 0;
}

juce::String captureStandardError (const std::function<void()>& fn)
{
    // Named after the process: test hosts of other build folders share the temporary folder.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("quorvane-stderr-" + juce::String (::getpid()), ".txt", false);
    // Both stream layers are flushed so earlier output reaches the real standard error, not the
    // file.
    std::cerr.flush();
    std::fflush (stderr);
    // Keeps the real descriptor 2 so it can be put back after fn.
    const int saved = ::dup (2);
    const int target = ::open (file.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ::dup2 (target, 2);
    ::close (target);

    fn();

    // Flushed again so fn's buffered output lands in the file before descriptor 2 is restored.
    std::cerr.flush();
    std::fflush (stderr);
    ::dup2 (saved, 2);
    ::close (saved);

    const auto text = file.loadFileAsString();
    file.deleteFile();
    return text;
}

juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace host
