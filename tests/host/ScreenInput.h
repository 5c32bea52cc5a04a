#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <set>

// What a person does at the test's display, sent through the X server as a real mouse and
// keyboard would (XTest), and which windows are showing on it.
namespace host
{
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
