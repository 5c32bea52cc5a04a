// The editor as a DAW opens it: its window, its page, and the bridge between page and plug-in.
#include "EditorHarness.h"

#include <gtest/gtest.h>

TEST (HostEditor, OpensFixedSizeAndShowsTheEmbeddedPage)
{
    auto plugin = host::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    host::EditorSession editor (*plugin);
    ASSERT_TRUE (editor.hasPageChannel());
    ASSERT_TRUE (editor.waitForPage());

    const auto r = editor.evaluate ("return [location.href, window.innerWidth, window.innerHeight];");
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.value[0].toString(), juce::String ("juce://juce.backend/"));
    EXPECT_EQ (static_cast<int> (r.value[1]), 850);
    EXPECT_EQ (static_cast<int> (r.value[2]), 550);
    EXPECT_EQ (editor.editorBounds().getWidth(), 850);
    EXPECT_EQ (editor.editorBounds().getHeight(), 550);
    EXPECT_TRUE (host::saveScreenshot ("editor.png"));
}
