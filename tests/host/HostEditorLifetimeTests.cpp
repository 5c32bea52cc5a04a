// What the editor's helper processes may do to the host: nothing. Whatever becomes of the page
// process or a file dialog, and however often the editor opens, closing the editor finishes in a
// few seconds, the host lives on (it does not ignore SIGPIPE, as a DAW need not), no X error
// reaches its error handler (a GTK host's ends the process), nothing piles up in it, and no child
// process of the host is left behind, running or as a zombie; and the page never turns into a
// browser that navigates away.
#include "EditorHarness.h"
#include "FakeDialog.h"
#include "HostParameters.h"
#include "HostProcesses.h"
#include "Polling.h"
#include "ScreenInput.h"
#include "XErrors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
enum class Scenario
{
    neverShown,
    openedTenTimes,
    pageProcessKilled,
    pageProcessKilledWhileItsPipeIsHeld,
    pageProcessFrozen,
    pageProcessStoppedAtStart,
    pageProcessStoppedAtStartThenClosed,
    pageProcessEndsAtStart,
    dialogOpenAtClose,
    dialogReplacedThenClose,
    rightClickOutsideTheCells,
    mouseHistoryButtons,
    withoutDisplay,
};

struct Case
{
    const char* name;
    Scenario scenario;
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

// Runs fn on the message thread and waits at most timeoutMs for it. A message thread that hangs
// cannot be recovered from, so the test host then ends at once, failed.
void onMessageThreadWithin (std::function<void()> fn, int timeoutMs, const char* what)
{
    struct Shared
    {
        std::function<void()> fn;
        juce::WaitableEvent done;
    };
    auto shared = std::make_shared<Shared>();
    shared->fn = std::move (fn);
    juce::MessageManager::callAsync ([shared] {
        shared->fn();
        shared->done.signal();
    });
    if (shared->done.wait (timeoutMs))
        return;

    std::cerr << "The host's message thread is stuck: " << what << " did not finish within " << timeoutMs << " ms" << std::endl;
    // A stopped page process left behind would hold the test's output open.
    for (const auto& child : host::childProcesses())
        ::kill (child.pid, SIGKILL);
    std::_Exit (3);
}

bool isTrue (const juce::var& v) { return v.isBool() && static_cast<bool> (v); }

// Marks the page, so that a reload or another page shows; and records the events the test waits for.
const juce::String markThePage = "window.__stayed = true; window.__seen = [];"
                                 " for (const type of ['contextmenu', 'mouseup'])"
                                 "   window.addEventListener(type, (e) => window.__seen.push({ type, button: e.button, prevented: e.defaultPrevented }));"
                                 " return true;";

// The page is the plug-in's own still, and has not been loaded again.
bool pageStayed (host::EditorSession& editor)
{
    const auto r = editor.evaluate ("return location.href === 'juce://juce.backend/' && window.__stayed === true;");
    return r.ok && isTrue (r.value);
}

// The editor's notices in what the plug-in logged: one line each, beginning "[Editor] ".
int countNotices (const juce::String& log, const juce::String& saying)
{
    int notices = 0;
    for (const auto& line : juce::StringArray::fromLines (log))
        if (line.startsWith ("[Editor] ") && line.contains (saying))
            ++notices;
    return notices;
}

// The notice that takes the page's place is drawn over the whole editor: its dark background, with
// its light text in the middle.
struct NoticePixels
{
    int background = 0, text = 0, total = 0;

    bool drawn() const { return background > total * 6 / 10 && text > 300; }
};

NoticePixels countNoticePixels (const juce::Image& image)
{
    NoticePixels counts;
    const auto background = juce::Colour (0xff1e1f24);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            ++counts.total;
            if (std::abs (c.getRed() - background.getRed()) <= 6 && std::abs (c.getGreen() - background.getGreen()) <= 6
                && std::abs (c.getBlue() - background.getBlue()) <= 6)
                ++counts.background;
            else if (juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) >= 0xa0)
                ++counts.text;
        }
    }
    return counts;
}

void expectNoticeDrawn (juce::Rectangle<int> editorArea, int timeoutMs = 3000)
{
    ASSERT_FALSE (editorArea.isEmpty());
    NoticePixels counts;
    // The editor paints on its message loop, a moment after the notice is made.
    host::waitUntil ([&] {
        if (const auto image = host::screenImage (editorArea))
            counts = countNoticePixels (*image);
        return counts.drawn();
    }, timeoutMs, 50);
    EXPECT_TRUE (counts.drawn()) << "the editor does not show the notice: of " << counts.total << " pixels, " << counts.background
                                 << " have its background's colour and " << counts.text << " are light";
    if (! counts.drawn())
        host::saveScreenshot ("notice-not-drawn.png");
}

// The folders a program's data and caches go into, as they are now.
juce::StringArray foldersInUsersDataAndCache()
{
    juce::StringArray folders;
    for (const auto* place : { ".local/share", ".cache" })
        for (const auto& folder : host::homeFolder().getChildFile (place).findChildFiles (juce::File::findDirectories, false))
            folders.add (folder.getFullPathName());
    folders.sort (false);
    return folders;
}

class HostEditorLifetime : public host::EditorTest,
                           public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        const auto scenario = GetParam().scenario;
        if (scenario == Scenario::withoutDisplay)
        {
            ASSERT_EQ (std::getenv ("DISPLAY"), nullptr) << "run this without DISPLAY, as ctest does (see CMakeLists.txt)";
        }
        if (scenario == Scenario::dialogOpenAtClose || scenario == Scenario::dialogReplacedThenClose)
            host::fakeDialog();
        // The page process inherits the host's environment: the probe it loads stops it there.
        if (scenario == Scenario::pageProcessStoppedAtStart || scenario == Scenario::pageProcessStoppedAtStartThenClosed)
            ::setenv ("QUORVANE_WEB_PROBE_STOP_AT_START", "1", 1);
        if (scenario == Scenario::pageProcessEndsAtStart)
            ::setenv ("QUORVANE_WEB_PROBE_EXIT_AT_START", "1", 1);
        EditorTest::SetUp();
    }

    void TearDown() override
    {
        ::unsetenv ("QUORVANE_WEB_PROBE_STOP_AT_START");
        ::unsetenv ("QUORVANE_WEB_PROBE_EXIT_AT_START");
        EditorTest::TearDown();
    }

    void openEditorAndFindItsPageProcess()
    {
        ASSERT_TRUE (openEditor());
        page = host::pageProcess();
        ASSERT_TRUE (page.has_value()) << host::describe (host::childProcesses());
        ASSERT_GT (page->pid, 0);
    }

    // Closing the editor may take a moment for its page process to quit, never longer.
    void closeEditorWithin (int timeoutMs)
    {
        auto closing = std::move (session);
        onMessageThreadWithin ([&closing] { closing.reset(); }, timeoutMs, "closing the editor");
    }

    // Makes the editor as a host does, without a window to show it in, and drops it again. Not
    // shown, it must start nothing. Three editors are made: a first one, the one JUCE's hosting
    // makes and drops to answer hasEditor, and one kept until it is dropped.
    static constexpr int editorsMadeUnshown = 3;

    void makeAndDropTheEditorUnshown()
    {
        // The first editor starts JUCE's windowing, in the test host and in the plug-in, and each
        // asks the desktop once for its scale (gsettings): not a process of the editor's.
        onMessageThreadWithin ([&] { delete plugin->createEditorIfNeeded(); }, 10000, "making the first editor");

        const auto reapedBefore = host::reapedChildrenUsage();
        bool hasEditor = false;
        juce::AudioProcessorEditor* editor = nullptr;
        onMessageThreadWithin ([&] {
            hasEditor = plugin->hasEditor();
            editor = plugin->createEditorIfNeeded();
        }, 10000, "making the editor");
        ASSERT_TRUE (hasEditor);
        ASSERT_NE (editor, nullptr);
        juce::Thread::sleep (1000);
        const auto whileMade = host::childProcesses();
        onMessageThreadWithin ([&] { delete editor; }, 4000, "dropping the editor");
        EXPECT_TRUE (whileMade.empty()) << "a process was started: " << host::describe (whileMade);
        const auto reapedAfter = host::reapedChildrenUsage();
        EXPECT_TRUE (reapedAfter == reapedBefore) << "a process was started and has ended: page faults "
                                                  << reapedBefore.minorFaults << " -> " << reapedAfter.minorFaults;
    }

    // Waits until the page process's end has been handled on the message thread: reaped, and its
    // notice logged.
    void expectPageProcessReapedWithin (int timeoutMs)
    {
        EXPECT_TRUE (host::waitUntilGone (page->pid, timeoutMs))
            << "the page process was not reaped within " << timeoutMs << " ms: " << host::describe (host::childProcesses());
        onMessageThreadWithin ([] {}, 4000, "a round trip after the page process ended");
    }

    // Opening must return at once, whatever the page process does; the window goes on the message
    // thread however the test ends.
    struct WindowOnMessageThread
    {
        void operator() (juce::DocumentWindow* w) const { onMessageThreadWithin ([w] { delete w; }, 4000, "closing the editor"); }
    };
    using EditorWindow = std::unique_ptr<juce::DocumentWindow, WindowOnMessageThread>;

    EditorWindow openEditorWithoutWaitingForItsPage()
    {
        // What the first editor costs once (JUCE's windowing starting in the plug-in, which asks
        // the desktop for its scale) is not the page's: that one is made and dropped unshown first.
        onMessageThreadWithin ([&] { delete plugin->createEditorIfNeeded(); }, 10000, "making a first editor");

        EditorWindow window;
        onMessageThreadWithin ([&] { window.reset (host::openEditorWindow (*plugin).release()); }, 1000, "opening the editor");
        return window;
    }

    static void closeWithin (EditorWindow window, int timeoutMs)
    {
        onMessageThreadWithin ([w = window.release()] { delete w; }, timeoutMs, "closing the editor");
    }

    // Waits until the page process has started and stopped itself in its start-up.
    std::optional<host::ProcessInfo> waitForStoppedPageProcess()
    {
        std::optional<host::ProcessInfo> stopped;
        host::waitUntil ([&] { stopped = host::pageProcess(); return stopped && stopped->state == 'T'; }, 10000);
        return stopped && stopped->state == 'T' ? stopped : std::nullopt;
    }

    // Clicks a preset bar button of the page and waits for the dialog it opens.
    std::optional<host::FakeDialog::Request> openDialog (const juce::String& buttonId)
    {
        const auto r = session->evaluate ("document.getElementById('" + buttonId + "').click(); return true;");
        EXPECT_TRUE (r.ok) << r.error;
        auto request = host::fakeDialog().waitForRequest();
        EXPECT_TRUE (request.has_value()) << "no dialog opened";
        return request;
    }

    // Host automation of many parameters at once, on the message thread, as a DAW plays it.
    void automate (int changes, int timeoutMs)
    {
        const auto& parameters = plugin->getParameters();
        onMessageThreadWithin ([&] {
            for (int i = 0; i < changes; ++i)
                parameters[i % 20]->setValueNotifyingHost ((i / 20) % 2 == 0 ? 0.25f : 0.75f);
        }, timeoutMs, "automating parameters");
    }

    // A mouse button pressed on the page at the middle of the element the selector finds.
    void clickOnPage (const juce::String& selector, unsigned int button)
    {
        const auto r = session->evaluate ("const r = document.querySelector('" + selector + "').getBoundingClientRect();"
                                          " return [r.left + r.width / 2, r.top + r.height / 2];");
        ASSERT_TRUE (r.ok) << r.error;
        const auto origin = session->editorBounds().getPosition();
        ASSERT_TRUE (host::clickOnScreen (origin.x + (int) static_cast<double> (r.value[0]),
                                          origin.y + (int) static_cast<double> (r.value[1]), button));
    }

    // Waits until the page has handled an event of that type; returns the first one seen.
    juce::var waitForPageEvent (const juce::String& type)
    {
        const auto r = session->evaluateUntil ("return window.__seen.filter(e => e.type === '" + type + "');",
                                               [] (const juce::var& v) { return v.size() > 0; });
        EXPECT_TRUE (r.ok && r.value.size() > 0) << "the page never saw a " << type << " event: " << r.error;
        return r.ok && r.value.size() > 0 ? r.value[0] : juce::var();
    }

    juce::AudioProcessorParameter& parameterNamed (const juce::String& name)
    {
        auto* p = host::findParameter (*plugin, name);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + name).toStdString());
        return *p;
    }

    std::optional<host::ProcessInfo> page;
};

TEST_P (HostEditorLifetime, HostLivesOnAndNoChildProcessIsLeft)
{
    switch (GetParam().scenario)
    {
        case Scenario::neverShown:
        {
            // As a host asks whether there is an editor, or scans, or makes one before showing it.
            makeAndDropTheEditorUnshown();
            break;
        }

        case Scenario::openedTenTimes:
        {
            // A producer's day, shortened. The first opens are the reference: they may set up what
            // stays for the host's life, such as the user's GStreamer registry that WebKit keeps
            // in a folder of that name, as every GStreamer program does.
            std::vector<int> descriptors;
            juce::StringArray folders;
            for (int i = 0; i < 10; ++i)
            {
                ASSERT_TRUE (openEditor()) << "open " << (i + 1);
                closeEditorWithin (4000);
                EXPECT_TRUE (host::waitForNoChildProcesses().empty());
                descriptors.push_back (host::countOpenDescriptors());
                if (i == 0)
                    folders = foldersInUsersDataAndCache();
            }
            for (size_t i = 2; i < descriptors.size(); ++i)
                EXPECT_EQ (descriptors[i], descriptors[1]) << "after " << (i + 1) << " opens, against 2";
            EXPECT_EQ (foldersInUsersDataAndCache().joinIntoString ("\n"), folders.joinIntoString ("\n"));
            for (const auto& folder : folders)
                EXPECT_FALSE (folder.contains ("juce_linux_subprocess")) << "a folder named after a page process: " << folder;
            break;
        }

        case Scenario::pageProcessKilled:
        case Scenario::pageProcessKilledWhileItsPipeIsHeld:
        {
            // As when WebKit crashes or the system kills it: the editor says so, draws its notice,
            // and the dead process does not wait as a zombie for the editor to close. With the
            // page's pipe to the host held open elsewhere, the host never reads its end: the editor
            // finds the page gone through the pipe to it, which has no reader left.
            const auto log = host::captureStandardError ([&] {
                ASSERT_NO_FATAL_FAILURE (openEditorAndFindItsPageProcess());
                int held = -1;
                const juce::ScopeGuard closeHeld { [&held] { if (held >= 0) ::close (held); } };
                if (GetParam().scenario == Scenario::pageProcessKilledWhileItsPipeIsHeld)
                {
                    const auto ends = host::pagePipeEnds (*page);
                    ASSERT_TRUE (ends.has_value()) << page->commandLine;
                    held = host::openDescriptorOf (page->pid, ends->writing, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    ASSERT_GE (held, 0);
                }
                ASSERT_EQ (::kill (page->pid, SIGKILL), 0);
                automate (200, 5000);
                expectPageProcessReapedWithin (2000);
                expectNoticeDrawn (session->editorBounds());
                closeEditorWithin (4000);
            });
            EXPECT_EQ (countNotices (log, "the page stopped"), 1) << log;
            break;
        }

        case Scenario::pageProcessFrozen:
        {
            // A page process that stops reading: the pipe to it fills up, and it never quits on request.
            ASSERT_NO_FATAL_FAILURE (openEditorAndFindItsPageProcess());
            const juce::ScopeGuard neverLeftStopped { [this] {
                if (const auto p = host::processInfo (page->pid); p && p->name == page->name)
                    ::kill (page->pid, SIGKILL);
            } };
            const auto ends = host::pagePipeEnds (*page);
            ASSERT_TRUE (ends.has_value()) << page->commandLine;
            const int pipeToPage = host::openDescriptorOf (page->pid, ends->reading, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE (pipeToPage, 0);
            const juce::ScopeGuard closePipe { [pipeToPage] { ::close (pipeToPage); } };
            ASSERT_EQ (::kill (page->pid, SIGSTOP), 0);
            // Nothing the page is sent may wait for it to read, once its pipe is full. A wait
            // bounded by a few seconds would break the bounds here. The changes come to about
            // eight pipe-fulls, so the pipe fills; what it holds then falls short of its capacity
            // by how the kernel packs the writes into pages, but the most part of it must wait
            // there, or the page went on reading, or the changes were never sent.
            automate (1500, 3000);
            const int capacity = ::fcntl (pipeToPage, F_GETPIPE_SZ);
            int waiting = 0;
            host::waitUntil ([&] { return ::ioctl (pipeToPage, FIONREAD, &waiting) == 0 && waiting > capacity / 2; }, 2000);
            EXPECT_GT (waiting, capacity / 2) << "the pipe to the page holds only " << waiting << " of " << capacity << " bytes";
            closeEditorWithin (2000);
            break;
        }

        case Scenario::pageProcessStoppedAtStart:
        {
            // Stuck in GTK's or WebKit's start-up (a D-Bus or GPU driver wait): opening returns at
            // once, and the editor gives up on the page after its bound, with a notice.
            const auto log = host::captureStandardError ([&] {
                auto window = openEditorWithoutWaitingForItsPage();
                ASSERT_NE (window, nullptr);
                page = waitForStoppedPageProcess();
                ASSERT_TRUE (page.has_value()) << host::describe (host::childProcesses());
                expectPageProcessReapedWithin (15000);
                expectNoticeDrawn (host::editorBounds (*window));
                closeWithin (std::move (window), 2000);
            });
            EXPECT_EQ (countNotices (log, "did not start"), 1) << log;
            break;
        }

        case Scenario::pageProcessStoppedAtStartThenClosed:
        {
            auto window = openEditorWithoutWaitingForItsPage();
            ASSERT_NE (window, nullptr);
            page = waitForStoppedPageProcess();
            ASSERT_TRUE (page.has_value()) << host::describe (host::childProcesses());
            closeWithin (std::move (window), 1000);
            break;
        }

        case Scenario::pageProcessEndsAtStart:
        {
            // A page process that crashes in its start-up: the editor says what happened, at once.
            const auto log = host::captureStandardError ([&] {
                auto window = openEditorWithoutWaitingForItsPage();
                ASSERT_NE (window, nullptr);
                expectNoticeDrawn (host::editorBounds (*window), 15000);
                closeWithin (std::move (window), 1000);
            });
            EXPECT_EQ (countNotices (log, "ended before it showed the page"), 1) << log;
            break;
        }

        case Scenario::dialogOpenAtClose:
        {
            ASSERT_NO_FATAL_FAILURE (openEditorAndFindItsPageProcess());
            const auto dialog = openDialog ("savePreset");
            ASSERT_TRUE (dialog.has_value());
            EXPECT_EQ (dialog->proposedName, "") << "the dialog proposes a name: " << dialog->arguments.joinIntoString (" ");
            // The dialog inherits none of the pipes between the host and the page process.
            const auto pagePipes = host::pipesHeldBy (page->pid);
            ASSERT_FALSE (pagePipes.empty());
            for (const auto& pipe : host::pipesHeldBy (dialog->pid))
                EXPECT_EQ (pagePipes.count (pipe), 0u) << "the dialog holds the page's " << pipe;
            closeEditorWithin (4000);
            EXPECT_TRUE (host::FakeDialog::hasEnded (*dialog));
            break;
        }

        case Scenario::dialogReplacedThenClose:
        {
            ASSERT_TRUE (openEditor());
            const auto first = openDialog ("savePreset");
            ASSERT_TRUE (first.has_value());
            const auto second = openDialog ("loadPreset");
            ASSERT_TRUE (second.has_value());
            // Gone while the editor is still open, not only once it closes.
            EXPECT_TRUE (host::waitUntilGone (first->pid)) << host::describe (host::childProcesses());
            EXPECT_FALSE (host::FakeDialog::hasEnded (*second));
            closeEditorWithin (4000);
            EXPECT_TRUE (host::FakeDialog::hasEnded (*second));
            break;
        }

        case Scenario::rightClickOutsideTheCells:
        {
            ASSERT_TRUE (openEditor());
            ASSERT_TRUE (session->evaluate (markThePage).ok);
            const auto outside = session->evaluate ("const r = document.querySelector('.tagline').getBoundingClientRect();"
                                                    " return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).closest('.step-cell') === null;");
            ASSERT_TRUE (outside.ok && isTrue (outside.value));
            const auto before = host::showingWindows();
            ASSERT_NO_FATAL_FAILURE (clickOnPage (".tagline", 3));
            EXPECT_TRUE (isTrue (waitForPageEvent ("contextmenu")["prevented"])) << "the page let the browser's menu through";

            // A menu would open at once once the page has let the event through; none may.
            std::set<unsigned long> opened;
            for (int waited = 0; waited < 1000 && opened.empty(); waited += 50)
            {
                juce::Thread::sleep (50);
                for (auto w : host::showingWindows())
                    if (before.count (w) == 0)
                        opened.insert (w);
            }
            EXPECT_TRUE (opened.empty()) << opened.size() << " window(s) opened on a right click";
            if (! opened.empty())
            {
                host::saveScreenshot ("right-click-menu.png");
                host::pressKey ("Escape");
            }
            EXPECT_TRUE (pageStayed (*session));
            EXPECT_TRUE (host::saveScreenshot ("after-right-click.png"));
            closeEditorWithin (4000);
            break;
        }

        case Scenario::mouseHistoryButtons:
        {
            // WebKitGTK would hand these buttons to the page as the primary button, which draws a
            // step where it lands; a browser would step through its history. Neither may happen.
            auto& underBack = parameterNamed ("B4 Step 1");
            auto& underForward = parameterNamed ("B4 Step 3");
            auto& underLeft = parameterNamed ("B4 Step 5");
            for (auto* p : { &underBack, &underForward, &underLeft })
                ASSERT_LT (p->getValue(), 0.005f) << p->getName (64);

            ASSERT_TRUE (openEditor());
            const auto ready = session->evaluateUntil (host::withJuce ("return document.querySelectorAll('.step-cell').length === 128"
                                                                       " && [0, 1, 2, 3].every(b => Juce.getToggleState(`band${b}_enable`).getValue());"),
                                                       isTrue, 15000);
            ASSERT_TRUE (ready.ok && isTrue (ready.value)) << ready.error;
            ASSERT_TRUE (session->evaluate (markThePage).ok);

            const auto cell = [] (int step) { return ".step-cell[data-band=\"3\"][data-step=\"" + juce::String (step) + "\"]"; };
            ASSERT_NO_FATAL_FAILURE (clickOnPage (cell (0), 8));
            ASSERT_NO_FATAL_FAILURE (clickOnPage (cell (2), 9));
            // The control: a left click there draws. The server delivers the clicks in order, so
            // once it has landed the page has had the other two.
            ASSERT_NO_FATAL_FAILURE (clickOnPage (cell (4), 1));
            EXPECT_TRUE (host::waitForParameter (underLeft, 1.0f)) << "a left click on a cell drew nothing";
            onMessageThreadWithin ([] {}, 4000, "a round trip after the clicks");
            EXPECT_LT (underBack.getValue(), 0.005f) << "the back button drew a step";
            EXPECT_LT (underForward.getValue(), 0.005f) << "the forward button drew a step";
            // A step through the history would have followed at once.
            EXPECT_TRUE (pageStayed (*session));
            closeEditorWithin (4000);
            break;
        }

        case Scenario::withoutDisplay:
        {
            // No window to put the editor in: the host creates it and deletes it, as a validator does.
            const auto log = host::captureStandardError ([&] { makeAndDropTheEditorUnshown(); });
            EXPECT_EQ (countNotices (log, "no display"), editorsMadeUnshown) << "one for each editor: " << log;
            break;
        }
    }

    const auto left = host::waitForNoChildProcesses();
    EXPECT_TRUE (left.empty()) << host::describe (left);
    const auto errors = host::xErrorsSeen();
    EXPECT_TRUE (errors.empty()) << host::describe (errors);
}

const Case cases[] = {
    { "NeverShown", Scenario::neverShown },
    { "OpenedAndClosedTenTimes", Scenario::openedTenTimes },
    { "PageProcessKilled", Scenario::pageProcessKilled },
    { "PageProcessKilledWhileItsPipeIsHeldThenParametersMove", Scenario::pageProcessKilledWhileItsPipeIsHeld },
    { "PageProcessFrozenWhileParametersMove", Scenario::pageProcessFrozen },
    { "PageProcessStoppedAtStart", Scenario::pageProcessStoppedAtStart },
    { "PageProcessStoppedAtStartThenClosed", Scenario::pageProcessStoppedAtStartThenClosed },
    { "PageProcessEndsAtStart", Scenario::pageProcessEndsAtStart },
    { "ClosedWithADialogOpen", Scenario::dialogOpenAtClose },
    { "SecondDialogReplacesTheFirstThenClosed", Scenario::dialogReplacedThenClose },
    { "RightClickOutsideTheCells", Scenario::rightClickOutsideTheCells },
    { "MouseBackAndForwardButtons", Scenario::mouseHistoryButtons },
    { "WithoutDisplay", Scenario::withoutDisplay },
};

INSTANTIATE_TEST_SUITE_P (Cases, HostEditorLifetime, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& row) { return std::string (row.param.name); });
} // namespace
