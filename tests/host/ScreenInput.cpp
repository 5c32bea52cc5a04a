/*
 * Each function opens its own X connection through openDisplay, does one job and lets the
 * unique_ptr close it on return, so no connection is kept between calls. Clicks and key presses
 * are faked through the XTest extension and flushed with XSync before the connection closes.
 * showingWindows and windowArea read the window tree and geometry under the root window, and
 * screenImage copies root-window pixels into a JUCE image.
 */
#include "ScreenInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace host
{
void DisplayCloser::operator() (_XDisplay* d) const
{
    XCloseDisplay (d);
}

DisplayConnection openDisplay()
{
    int event = 0, error = 0, major = 0, minor = 0;
    DisplayConnection display (XOpenDisplay (nullptr));
    // A display without XTest is dropped here, so callers see null just as when no display opens;
    // the four out values are not used.
    if (display != nullptr && ! XTestQueryExtension (display.get(), &event, &error, &major, &minor))
        display.reset();
    return display;
}

bool clickOnScreen (int x, int y, unsigned int button)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return false;
    // Screen -1 moves the pointer on the screen it is on now, to x and y there.
    XTestFakeMotionEvent (display.get(), -1, x, y, CurrentTime);
    XTestFakeButtonEvent (display.get(), button, True, CurrentTime);
    XTestFakeButtonEvent (display.get(), button, False, CurrentTime);
    // Flushes the faked events and waits until the server has handled them, before the connection
    // closes on return.
    XSync (display.get(), False);
    return true;
}

bool pressKey (const char* keyName)
{
    const auto display = openDisplay();
    if (display == nullptr)
        return false;
    const auto code = XKeysymToKeycode (display.get(), XStringToKeysym (keyName));
    // XKeysymToKeycode gives 0 for an unknown key name or a keysym no key is mapped to, so no
    // event is sent.
    if (code == 0)
        return false;
    XTestFakeKeyEvent (display.get(), code, True, CurrentTime);
    XTestFakeKeyEvent (display.get(), code, False, CurrentTime);
    XSync (display.get(), False);
    return true;
}

std::set<unsigned long> showingWindows()
{
    std::set<unsigned long> showing;
    const auto display = openDisplay();
    if (display == nullptr)
        return showing;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are looked at, so each counts as showing when that top
    // level is viewable.
    if (XQueryTree (display.get(), DefaultRootWindow (display.get()), &root, &parent, &children, &count) == 0)
        return showing;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display.get(), children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            showing.insert (children[i]);
    }
    // The child list belongs to the caller and is freed with XFree.
    if (children != nullptr)
        XFree (children);
    return showing;
}

std::optional<juce::Rectangle<int>> windowArea (unsigned long window)
{
    const auto display = openDisplay();
    if (display == nullptr || window == 0)
        return std::nullopt;

    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child = 0;
    // The window's origin (0,0) is translated to root coordinates, giving its screen position; a
    // 400x300 window placed at 100,50 gives the rectangle (100, 50, 400, 300).
    if (XGetWindowAttributes (display.get(), window, &attributes) == 0
        || ! XTranslateCoordinates (display.get(), window, DefaultRootWindow (display.get()), 0, 0, &x, &y, &child))
        return std::nullopt;
    return juce::Rectangle<int> (x, y, attributes.width, attributes.height);
}

std::optional<juce::Image> screenImage (juce::Rectangle<int> area)
{
    const auto display = openDisplay();
    if (display == nullptr || area.isEmpty())
        return std::nullopt;

    auto* grabbed = XGetImage (display.get(), DefaultRootWindow (display.get()), area.getX(), area.getY(),
                               (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (grabbed == nullptr)
        return std::nullopt;

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // The shifts take each channel as 8 bits laid out 0xRRGGBB: pixel 0x336699 gives red
            // 0x33, green 0x66 and blue 0x99.
            const auto pixel = XGetPixel (grabbed, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & grabbed->red_mask) >> 16),
                                                  (juce::uint8) ((pixel & grabbed->green_mask) >> 8),
                                                  (juce::uint8) (pixel & grabbed->blue_mask)));
        }
    }
    XDestroyImage (grabbed);
    return image;
}
} // namespace host
