// The editor on machines that lack WebKitGTK's -dev packages, or WebKitGTK altogether. These tests
// only mean something with library names hidden: ctest runs each through hidden-libraries.sh
// (see CMakeLists.txt), and each first checks that its names are really gone.
#include "EditorHarness.h"
#include "HostParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>

namespace
{
// Whether the loader finds a library. One that loads stays loaded: WebKit's threads outlive a close.
bool loads (const char* library)
{
    return dlopen (library, RTLD_LAZY | RTLD_NODELETE) != nullptr;
}

struct Brightness
{
    int dark = 0, light = 0, total = 0;
};

// How the pixels of a screen area on a saved screenshot split into dark and light ones.
Brightness brightnessOf (const juce::String& screenshotName, juce::Rectangle<int> area)
{
    Brightness b;
    const auto image = juce::ImageFileFormat::loadFrom (juce::File (QUORVANE_TEST_ARTIFACTS_DIR).getChildFile (screenshotName));
    if (! image.isValid())
        return b;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto inside = area.getIntersection (image.getBounds());
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
        {
            const auto level = pixels.getPixelColour (x, y).getBrightness();
            b.dark += level < 0.3f ? 1 : 0;
            b.light += level > 0.7f ? 1 : 0;
            ++b.total;
        }
    return b;
}

// Plays a second of noise and tells whether every output sample was finite and some were not silent
// (the default step levels gate every band shut, so the test first turns the mix fully dry).
bool processesAudio (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    juce::Random random (5);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < (int) sampleRate / blockSize; ++block)
    {
        host::fillWithNoise (buffer, random);
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample (c, i);
                if (! std::isfinite (sample))
                    return false;
                peak = std::max (peak, std::abs (sample));
            }
    }
    return peak > 0.1f;
}
} // namespace

using HiddenLibraries = host::EditorTest;

TEST_F (HiddenLibraries, PageLoadsAndAnswersANativeCallWithOnlyTheRuntimePackages)
{
    ASSERT_FALSE (loads ("libwebkit2gtk-4.1.so")) << "the -dev library names are not hidden: run this through hidden-libraries.sh";
    ASSERT_TRUE (loads ("libwebkit2gtk-4.1.so.0")) << "WebKitGTK's runtime library is missing on this machine";

    ASSERT_TRUE (openEditor());
    const auto r = host::callNative (*session, "getPluginVersion");
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.value.toString(), plugin->getPluginDescription().version);

    const auto presets = host::callNative (*session, "getPresetList");
    ASSERT_TRUE (presets.ok) << presets.error;
    ASSERT_TRUE (presets.value.isArray());
    EXPECT_FALSE (presets.value.getArray()->isEmpty());
}

TEST_F (HiddenLibraries, WithoutWebKitTheEditorNamesTheMissingLibraryAndTheHostCarriesOn)
{
    ASSERT_FALSE (loads ("libwebkit2gtk-4.1.so.0")) << "WebKitGTK is not hidden: run this through hidden-libraries.sh";
    ASSERT_FALSE (loads ("libwebkit2gtk-4.1.so"));
    auto* mix = host::findParameter (*plugin, "Mix");
    ASSERT_NE (mix, nullptr);
    host::setFromHost (*mix, 0.0f);

    std::unique_ptr<juce::DocumentWindow> window;
    const auto log = host::captureStandardError ([&] {
        window = host::openEditorWindow (*plugin);
        // Time for the window to be painted, and for any timer the editor runs to tick.
        juce::Thread::sleep (1000);
    });
    ASSERT_NE (window, nullptr);

    int lines = 0;
    for (const auto& line : juce::StringArray::fromLines (log))
        if (line.startsWith ("[Editor] ") && line.contains ("libwebkit2gtk-4.1.so.0"))
            ++lines;
    EXPECT_EQ (lines, 1) << log;

    // The editor shows its notice, light text on a dark ground, not the web view's blank white.
    juce::Rectangle<int> bounds;
    host::onMessageThread ([&] { bounds = window->getContentComponent()->getScreenBounds(); });
    EXPECT_EQ (bounds.getWidth(), 850);
    EXPECT_EQ (bounds.getHeight(), 550);
    ASSERT_TRUE (host::saveScreenshot ("editor-without-webkit.png"));
    const auto b = brightnessOf ("editor-without-webkit.png", bounds);
    ASSERT_GT (b.total, 0);
    EXPECT_GT (b.dark, b.total / 2);
    EXPECT_GT (b.light, 200) << "no text on the notice";
    EXPECT_LT (b.light, b.total / 10);

    EXPECT_TRUE (processesAudio (*plugin, sampleRate, blockSize));

    EXPECT_TRUE (processesAudio (*plugin, sampleRate, blockSize));
    host::onMessageThread ([&] { window.reset(); });
    EXPECT_TRUE (processesAudio (*plugin, sampleRate, blockSize));

    // A second editor, too, says why and opens and closes cleanly.
    const auto again = host::captureStandardError ([&] {
        window = host::openEditorWindow (*plugin);
        juce::Thread::sleep (200);
        host::onMessageThread ([&] { window.reset(); });
    });
    EXPECT_TRUE (again.contains ("[Editor] ") && again.contains ("libwebkit2gtk-4.1.so.0")) << again;
}
