#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>
#include <set>

struct _XDisplay;

// What a person does at the test's display, sent through the X server as a real mouse and
// keyboard would (XTest), and which windows are showing on it.
namespace host
{
// A connection to the display of the test's own, apart from JUCE's and the web view's; null when
// the display can't be opened or lacks the XTest extension.
struct DisplayCloser
{
    void operator() (_XDisplay*) const;
};
using DisplayConnection = std::unique_ptr<_XDisplay, DisplayCloser>;
DisplayConnection openDisplay();

// Moves the pointer to a point of the screen, then presses and releases a mouse button there
// (1 left, 3 right, 8 back, 9 forward).
bool clickOnScreen (int x, int y, unsigned int button);

// Presses and releases a key, named as X names it ("Escape").
bool pressKey (const char* keyName);

// The top-level windows of the display that are showing now: a menu that opens is a new one.
std::set<unsigned long> showingWindows();

// Where a window is on the screen, in screen pixels; nothing when there is no such window.
std::optional<juce::Rectangle<int>> windowArea (unsigned long window);

// What the screen shows in that area now, as the X server has it.
std::optional<juce::Image> screenImage (juce::Rectangle<int> area);
} // namespace host
