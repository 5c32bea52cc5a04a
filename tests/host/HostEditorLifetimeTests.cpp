// What the editor's helper processes may do to the host: nothing. Whatever becomes of the page
// process or a file dialog, closing the editor finishes in a few seconds, the host lives on (it
// does not ignore SIGPIPE, as a DAW need not) and no child process of the host is left behind,
// running or as a zombie; and the page never turns into a browser that navigates away.
#include "EditorHarness.h"
#include "FakeDialog.h"
#include "HostParameters.h"
#include "HostProcesses.h"
#include "ScreenInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace
{
enum class Scenario
{
    pageProcessKilled,
    pageProcessFrozen,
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

// A page process the test stopped: it must not outlive a test host that ends early, holding the
// test's output open.
std::atomic<int> stoppedPageProcess { 0 };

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
    if (const auto pid = stoppedPageProcess.load(); pid > 0)
        ::kill (pid, SIGKILL);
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

class HostEditorLifetime : public host::EditorTest,
                           public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        if (GetParam().scenario == Scenario::withoutDisplay)
        {
            ASSERT_EQ (std::getenv ("DISPLAY"), nullptr) << "run this without DISPLAY, as ctest does (see CMakeLists.txt)";
        }
        if (GetParam().scenario == Scenario::dialogOpenAtClose || GetParam().scenario == Scenario::dialogReplacedThenClose)
            host::fakeDialog();
        EditorTest::SetUp();
    }

    void openEditorAndFindItsPageProcess()
    {
        ASSERT_TRUE (openEditor());
        const auto page = host::pageProcess();
        ASSERT_TRUE (page.has_value()) << host::describe (host::childProcesses());
        pagePid = page->pid;
    }

    // Closing the editor may take a moment for its page process to quit, never longer.
    void closeEditorWithin (int timeoutMs)
    {
        auto closing = std::move (session);
        onMessageThreadWithin ([&closing] { closing.reset(); }, timeoutMs, "closing the editor");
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

    // A mouse button pressed on the page at the middle of an element outside the step cells.
    void clickOnPage (unsigned int button)
    {
        const auto r = session->evaluate ("const r = document.querySelector('.tagline').getBoundingClientRect();"
                                          " const x = r.left + r.width / 2, y = r.top + r.height / 2;"
                                          " return [x, y, document.elementFromPoint(x, y).closest('.step-cell') === null];");
        ASSERT_TRUE (r.ok) << r.error;
        ASSERT_TRUE (isTrue (r.value[2]));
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

    int pagePid = 0;
};

TEST_P (HostEditorLifetime, HostLivesOnAndNoChildProcessIsLeft)
{
    switch (GetParam().scenario)
    {
        case Scenario::pageProcessKilled:
        {
            // As when WebKit crashes or the system kills it: every message the editor sends after
            // that goes to a pipe with no reader.
            ASSERT_NO_FATAL_FAILURE (openEditorAndFindItsPageProcess());
            ASSERT_GT (pagePid, 0);
            ASSERT_EQ (::kill (pagePid, SIGKILL), 0);
            for (int waited = 0; waited < 5000; waited += 10)
            {
                const auto page = host::processInfo (pagePid);
                if (! page || page->state == 'Z')
                    break;
                juce::Thread::sleep (10);
            }
            automate (200, 5000);
            juce::Thread::sleep (200);   // the playhead timer writes too
            closeEditorWithin (4000);
            break;
        }

        case Scenario::pageProcessFrozen:
        {
            // A page process that stops reading: the pipe to it fills up, and it never quits on request.
            ASSERT_NO_FATAL_FAILURE (openEditorAndFindItsPageProcess());
            ASSERT_GT (pagePid, 0);
            stoppedPageProcess = pagePid;
            const juce::ScopeGuard neverLeftStopped { [this, name = host::processInfo (pagePid)->name] {
                if (const auto page = host::processInfo (pagePid); page && page->name == name)
                    ::kill (pagePid, SIGKILL);
                stoppedPageProcess = 0;
            } };
            ASSERT_EQ (::kill (pagePid, SIGSTOP), 0);
            automate (4000, 10000);
            closeEditorWithin (6000);
            break;
        }

        case Scenario::dialogOpenAtClose:
        {
            ASSERT_TRUE (openEditor());
            const auto dialog = openDialog ("savePreset");
            ASSERT_TRUE (dialog.has_value());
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
            const auto before = host::showingWindows();
            ASSERT_NO_FATAL_FAILURE (clickOnPage (3));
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
            // (This WebKitGTK hands these buttons to the page as plain button 0 and takes no
            // history step of its own; the page refuses them where a browser would step.)
            ASSERT_TRUE (openEditor());
            ASSERT_TRUE (session->evaluate (markThePage).ok);
            for (unsigned int button : { 8u, 9u })
            {
                SCOPED_TRACE ("mouse button " + juce::String (button));
                ASSERT_NO_FATAL_FAILURE (clickOnPage (button));
                EXPECT_FALSE (waitForPageEvent ("mouseup").isVoid());
                ASSERT_TRUE (session->evaluate ("window.__seen = []; return true;").ok);
                // A step through the history would follow at once.
                juce::Thread::sleep (500);
                EXPECT_TRUE (pageStayed (*session));
            }
            closeEditorWithin (4000);
            break;
        }

        case Scenario::withoutDisplay:
        {
            // No window to put the editor in: the host creates it and deletes it, as a validator does.
            juce::AudioProcessorEditor* editor = nullptr;
            std::vector<host::ProcessInfo> whileOpen;
            const auto log = host::captureStandardError ([&] {
                onMessageThreadWithin ([&] { editor = plugin->createEditorIfNeeded(); }, 10000, "opening the editor");
                juce::Thread::sleep (500);
                whileOpen = host::childProcesses();
                onMessageThreadWithin ([&] { delete editor; }, 4000, "closing the editor");
            });
            ASSERT_NE (editor, nullptr);
            EXPECT_TRUE (whileOpen.empty()) << "a page process was started: " << host::describe (whileOpen);
            int notices = 0;
            for (const auto& line : juce::StringArray::fromLines (log))
                if (line.startsWith ("[Editor] ") && line.contains ("no display"))
                    ++notices;
            EXPECT_EQ (notices, 1) << log;
            break;
        }
    }

    const auto left = host::waitForNoChildProcesses();
    EXPECT_TRUE (left.empty()) << host::describe (left);
}

const Case cases[] = {
    { "PageProcessKilledThenParametersMove", Scenario::pageProcessKilled },
    { "PageProcessFrozenWhileParametersMove", Scenario::pageProcessFrozen },
    { "ClosedWithADialogOpen", Scenario::dialogOpenAtClose },
    { "SecondDialogReplacesTheFirstThenClosed", Scenario::dialogReplacedThenClose },
    { "RightClickOutsideTheCells", Scenario::rightClickOutsideTheCells },
    { "MouseBackAndForwardButtons", Scenario::mouseHistoryButtons },
    { "WithoutDisplay", Scenario::withoutDisplay },
};

INSTANTIATE_TEST_SUITE_P (Cases, HostEditorLifetime, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& row) { return std::string (row.param.name); });
} // namespace
