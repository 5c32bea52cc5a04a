// The page on a high-density screen: whatever scale the desktop gives GTK, and whatever content
// scale the host asks the plug-in's view for, the page lays out in the editor's own 850 x 550 and
// its window covers the whole editor; and rescaling while open raises no X error in the host.
#include "EditorHarness.h"
#include "Polling.h"
#include "ScreenInput.h"
#include "XErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
enum class Scaling
{
    desktopGtkScale,   // GDK_SCALE=2 in the host's environment, which the page process inherits
    hostContentScale,  // the host asks the view for content scale 2
};

struct Case
{
    const char* name;
    Scaling scaling;
    juce::Rectangle<int> editorSize;  // on the screen, in screen pixels
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class HostEditorScale : public host::EditorTest,
                        public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        if (GetParam().scaling == Scaling::desktopGtkScale)
            ::setenv ("GDK_SCALE", "2", 1);
        EditorTest::SetUp();
    }

    void TearDown() override
    {
        ::unsetenv ("GDK_SCALE");
        EditorTest::TearDown();
    }
};

TEST_P (HostEditorScale, PageLaysOutInTheEditorsSizeAndFillsIt)
{
    ASSERT_TRUE (openEditor());
    if (GetParam().scaling == Scaling::hostContentScale)
        session->setContentScale (2.0f);

    const auto expectedSize = GetParam().editorSize;
    host::waitUntil ([&] { return session->editorBounds().withZeroOrigin() == expectedSize; }, 5000, 20);
    const auto editor = session->editorBounds();
    ASSERT_EQ (editor.withZeroOrigin(), expectedSize) << editor.toString();

    const auto layout = session->evaluateUntil ("return [innerWidth, innerHeight];", [] (const juce::var& v) {
        return v.size() == 2 && static_cast<int> (v[0]) == 850 && static_cast<int> (v[1]) == 550;
    });
    ASSERT_TRUE (layout.ok) << layout.error;
    EXPECT_EQ (juce::JSON::toString (layout.value, true), "[850, 550]") << "the page's CSS viewport";

    const auto window = session->pageWindow();
    ASSERT_NE (window, 0ul) << "the probe reported no window";
    std::optional<juce::Rectangle<int>> area;
    host::waitUntil ([&] { area = host::windowArea (window); return area == editor; }, 5000, 20);
    ASSERT_TRUE (area.has_value());
    EXPECT_EQ (area->toString(), editor.toString()) << "the page's window against the editor, on the screen";
    host::saveScreenshot (juce::String ("scaled-") + GetParam().name + ".png");

    session->close();
    const auto errors = host::xErrorsSeen();
    EXPECT_TRUE (errors.empty()) << host::describe (errors);
}

const Case cases[] = {
    { "DesktopGtkScaleTwo", Scaling::desktopGtkScale, { 850, 550 } },
    { "HostContentScaleTwo", Scaling::hostContentScale, { 1700, 1100 } },
};

INSTANTIATE_TEST_SUITE_P (Rows, HostEditorScale, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& row) { return std::string (row.param.name); });
} // namespace
