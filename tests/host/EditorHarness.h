#pragma once

#include "PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Opening the hosted plug-in's editor in a window on the test's display, and running JavaScript
// in its page. The page is reached through a GTK module loaded into the web view's helper
// process (webprobe/WebPageProbe.c); the plug-in itself is not changed for it.
namespace host
{
struct JsResult
{
    bool ok = false;
    juce::var value;     // the function's result, as JSON data
    juce::String error;  // when not ok: the script's exception, or a time-out
};

// Opens the plug-in's editor in a visible top-level window; null when the plug-in made none.
// Reset the window on the message thread: that destroys the editor.
std::unique_ptr<juce::DocumentWindow> openEditorWindow (juce::AudioPluginInstance& plugin);

// Where the editor in that window is on the screen, in screen pixels.
juce::Rectangle<int> editorBounds (juce::DocumentWindow& window);

class EditorSession
{
public:
    // Opens the editor in a visible top-level window and waits for its web view to appear.
    explicit EditorSession (juce::AudioPluginInstance& plugin);
    // Closes the window, which destroys the plug-in's editor.
    ~EditorSession();

    void close();
    bool isOpen() const { return window != nullptr; }
    bool hasPageChannel() const { return channel != juce::File(); }

    // Runs functionBody as the body of an async function in the page (await and return work)
    // and waits for its result.
    JsResult evaluate (const juce::String& functionBody, int timeoutMs = 10000);

    // Evaluates until the result satisfies accept, or timeoutMs passes; returns the last result.
    JsResult evaluateUntil (const juce::String& functionBody,
                            const std::function<bool (const juce::var&)>& accept,
                            int timeoutMs = 10000);

    // Waits until the page's modules have run and JUCE's bridge is there.
    bool waitForPage (int timeoutMs = 30000);

    juce::Rectangle<int> editorBounds() const;

    // The X window id of the page process's top-level window, as the probe reports it; 0 when none.
    unsigned long pageWindow (int timeoutMs = 5000) const;

    // Asks the plug-in's view for that content scale, as a host on a high-density screen does.
    void setContentScale (float scale);

private:
    std::unique_ptr<juce::DocumentWindow> window;
    juce::File channel;
    int nextRequest = 0;
};

// JavaScript that imports JUCE's library the page loaded, as `Juce`.
juce::String withJuce (const juce::String& body);

// Calls a native function from the page with the given JSON arguments and returns its answer.
JsResult callNative (EditorSession& session, const juce::String& name, const juce::String& jsonArgs = "");

// Top-level windows on the display whose name contains text (through xwininfo).
int countWindowsNamed (const juce::String& text);

// Polls countWindowsNamed until it gives expected, or timeoutMs passes; returns the last count.
int waitForWindowCount (const juce::String& text, int expected, int timeoutMs = 10000);

// Saves a picture of the whole display under the build folder's test-artifacts.
bool saveScreenshot (const juce::String& name);

// Runs fn while everything written to this process's standard error goes to a file instead,
// and returns what was written.
juce::String captureStandardError (const std::function<void()>& fn);

juce::File homeFolder();

// A fresh instance for each test, prepared with small blocks so that a test can play one block
// inside one step.
class EditorTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 64;

    void SetUp() override
    {
        plugin = loadPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
    }

    // Opens the instance's editor (closing one this test opened before) and waits for its page.
    bool openEditor()
    {
        session.reset();
        session = std::make_unique<EditorSession> (*plugin);
        return session->waitForPage();
    }

    PluginPtr plugin;
    std::unique_ptr<EditorSession> session;
};
} // namespace host
