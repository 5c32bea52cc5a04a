// What the plug-in's child processes inherit of the host, and what it closes: a file dialog and
// the page process are given none of the host's descriptors but their own, also where the system
// refuses to mark them all at once (close_range fails before Linux 5.11, and under some container
// filters); no child allocates between fork and exec, where it could wait for good on a lock
// another host thread held at the fork; and no descriptor is closed twice, which would shut
// whatever another host thread had opened under that number meanwhile. Runs with the descriptor probe preloaded (see
// descriptorprobe/DescriptorProbe.c and CMakeLists.txt).
#include "EditorHarness.h"
#include "FakeDialog.h"
#include "HostProcesses.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

namespace
{
struct Probe
{
    int (*closesOfClosedDescriptors)() = nullptr;
    void (*resetCloses)() = nullptr;
    void (*makeCloseRangeFail)(int) = nullptr;
    int (*allocationsInForkedChildren)() = nullptr;

    bool isLoaded() const
    {
        return closesOfClosedDescriptors != nullptr && resetCloses != nullptr && makeCloseRangeFail != nullptr
            && allocationsInForkedChildren != nullptr;
    }
};

Probe findProbe()
{
    Probe probe;
    probe.closesOfClosedDescriptors = reinterpret_cast<int (*)()> (::dlsym (RTLD_DEFAULT, "quorvaneProbeClosesOfClosedDescriptors"));
    probe.resetCloses = reinterpret_cast<void (*)()> (::dlsym (RTLD_DEFAULT, "quorvaneProbeResetCloses"));
    probe.makeCloseRangeFail = reinterpret_cast<void (*)(int)> (::dlsym (RTLD_DEFAULT, "quorvaneProbeMakeCloseRangeFail"));
    probe.allocationsInForkedChildren = reinterpret_cast<int (*)()> (::dlsym (RTLD_DEFAULT, "quorvaneProbeAllocationsInForkedChildren"));
    return probe;
}

struct Case
{
    const char* name;
    bool closeRangeFails;
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

// The pipes a process holds beyond its standard input, output and error, which are inherited on
// purpose (ctest reads the host's).
std::set<juce::String> pipesBeyondStandardStreams (int pid)
{
    return host::pipesHeldBy (pid, STDERR_FILENO + 1);
}

class HostDescriptors : public host::EditorTest,
                        public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        probe = findProbe();
        ASSERT_TRUE (probe.isLoaded()) << "run with the descriptor probe preloaded (see CMakeLists.txt)";
        probe.makeCloseRangeFail (GetParam().closeRangeFails ? 1 : 0);
        host::fakeDialog();
        EditorTest::SetUp();

        // A pipe of the host's own that anything it starts would inherit: made without
        // close-on-exec, as a DAW's pipes and socket pairs often are.
        ASSERT_EQ (::pipe (hostsPipe), 0);
        hostsPipes = pipesBeyondStandardStreams (::getpid());
    }

    void TearDown() override
    {
        EditorTest::TearDown();
        for (auto fd : hostsPipe)
            if (fd >= 0)
                ::close (fd);
        if (probe.isLoaded())
            probe.makeCloseRangeFail (0);
    }

    void expectHoldsNoneOfTheHostsPipes (int pid, const char* what)
    {
        int held = 0;
        for (const auto& pipe : pipesBeyondStandardStreams (pid))
            held += hostsPipes.count (pipe) != 0 ? 1 : 0;
        EXPECT_EQ (held, 0) << "the " << what << " holds " << held << " of the host's pipes, of " << hostsPipes.size();
    }

    Probe probe;
    int hostsPipe[2] { -1, -1 };
    std::set<juce::String> hostsPipes;
};

TEST_P (HostDescriptors, ChildrenInheritNoneOfTheHostsAndNothingIsClosedTwice)
{
    probe.resetCloses();
    ASSERT_TRUE (openEditor());
    const auto page = host::pageProcess();
    ASSERT_TRUE (page.has_value()) << host::describe (host::childProcesses());
    expectHoldsNoneOfTheHostsPipes (page->pid, "page process");

    // Dialogs opened and answered, and one left open as the editor closes: each start and end
    // closes what it opened, once.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (session->evaluate ("document.getElementById('loadPreset').click(); return true;").ok);
        const auto dialog = host::fakeDialog().waitForRequest();
        ASSERT_TRUE (dialog.has_value()) << "no dialog opened";
        expectHoldsNoneOfTheHostsPipes (dialog->pid, "dialog");
        if (i < 2)
        {
            host::fakeDialog().cancel (*dialog);
            EXPECT_TRUE (host::FakeDialog::waitUntilEnded (*dialog));
        }
    }
    session->close();
    EXPECT_TRUE (host::waitForNoChildProcesses().empty());
    EXPECT_EQ (probe.closesOfClosedDescriptors(), 0) << "the plug-in closed a descriptor that was already closed";
    // Over the page process's start, the dialogs', and gsettings', which the windowing asks for the scale.
    EXPECT_EQ (probe.allocationsInForkedChildren(), 0) << "a child of the host allocated memory between fork and exec";
}

const Case cases[] = {
    { "CloseRangeWorks", false },
    { "CloseRangeFails", true },
};

INSTANTIATE_TEST_SUITE_P (Rows, HostDescriptors, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& row) { return std::string (row.param.name); });
} // namespace
