// Which library the Linux web view lacks, from the names a machine can load.
#include "editor/WebKitRuntime.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <set>
#include <string>
#include <vector>

using quorvane::webkit::findMissingLibrary;

namespace
{
// Versioned sonames for the 4.1 WebKit set; when one of these loads by neither name, the test
// expects this exact soname as the answer.
const std::set<std::string> runtime41 { "libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0", "libsoup-3.0.so.0" };
// The same three libraries under their unversioned names; the cases show these alone are enough
// for nothing to be reported.
const std::set<std::string> dev41 { "libwebkit2gtk-4.1.so", "libjavascriptcoregtk-4.1.so", "libsoup-3.0.so" };
// Older API sonames: a complete set of these covers an incomplete 4.1 set, so the answer is still
// empty.
const std::set<std::string> runtime40 { "libwebkit2gtk-4.0.so.37", "libjavascriptcoregtk-4.0.so.18", "libsoup-2.4.so.1" };
const std::set<std::string> runtimeToolkit { "libgtk-3.so.0", "libglib-2.0.so.0" };
// GTK and GLib are probed after the three WebKit-side libraries, each by soname and then by
// unversioned name.
const std::set<std::string> devToolkit { "libgtk-3.so", "libglib-2.0.so" };

std::set<std::string> join (std::initializer_list<std::set<std::string>> sets)
{
    std::set<std::string> all;
    for (const auto& s : sets)
        all.insert (s.begin(), s.end());
    return all;
}

// Takes the set by value, so the shared constants stay intact; erasing a name that isn't present
// leaves the copy as it was.
std::set<std::string> without (std::set<std::string> names, const std::string& name)
{
    names.erase (name);
    return names;
}
} // namespace

// An empty expected string means nothing is missing; otherwise the answer is the soname of the
// first library, in the order WebKit, JavaScriptCore, libsoup, GTK, GLib, that loads by neither
// name, e.g. with nothing loadable it is the WebKit soname.
TEST (WebKitRuntime, NamesTheFirstLibraryThatLoadsByNeitherName)
{
    struct Case
    {
        const char* machine;
        std::set<std::string> loadable;
        const char* missing;
    };
    const Case cases[] {
        { "runtime packages only", join ({ runtime41, runtimeToolkit }), "" },
        { "unversioned names only", join ({ dev41, devToolkit }), "" },
        { "older WebKit API only", join ({ runtime40, runtimeToolkit }), "" },
        { "current API incomplete, older complete", join ({ without (runtime41, "libsoup-3.0.so.0"), runtime40, runtimeToolkit }), "" },
        { "no WebKit at all", runtimeToolkit, "libwebkit2gtk-4.1.so.0" },
        { "nothing at all", {}, "libwebkit2gtk-4.1.so.0" },
        { "no JavaScriptCore", join ({ without (runtime41, "libjavascriptcoregtk-4.1.so.0"), runtimeToolkit }), "libjavascriptcoregtk-4.1.so.0" },
        { "no libsoup", join ({ without (runtime41, "libsoup-3.0.so.0"), runtimeToolkit }), "libsoup-3.0.so.0" },
        { "no GTK", join ({ runtime41, without (runtimeToolkit, "libgtk-3.so.0") }), "libgtk-3.so.0" },
        { "no GLib", join ({ runtime41, without (runtimeToolkit, "libglib-2.0.so.0") }), "libglib-2.0.so.0" },
    };
    for (const auto& c : cases)
    {
        // The loader callback answers only from the case's set, so the result depends on the
        // listed names and not on the machine running the test.
        const auto missing = findMissingLibrary ([&c] (const char* name) { return c.loadable.count (name) > 0; });
        EXPECT_EQ (missing, juce::String (c.missing)) << c.machine;
    }
}

TEST (WebKitRuntime, TriesEachSonameBeforeItsUnversionedName)
{
    std::vector<std::string> tried;
    const auto loadable = join ({ dev41, devToolkit });
    // Every probe is recorded; with only unversioned names loadable, each soname fails first and
    // its unversioned name is tried next.
    findMissingLibrary ([&] (const char* name) { tried.push_back (name); return loadable.count (name) > 0; });

    const std::vector<std::string> expected {
        "libwebkit2gtk-4.1.so.0", "libwebkit2gtk-4.1.so",
        "libjavascriptcoregtk-4.1.so.0", "libjavascriptcoregtk-4.1.so",
        "libsoup-3.0.so.0", "libsoup-3.0.so",
        "libgtk-3.so.0", "libgtk-3.so",
        "libglib-2.0.so.0", "libglib-2.0.so",
    };
    EXPECT_EQ (tried, expected);

    // A machine with the sonames never needs the unversioned names.
    tried.clear();
    // When a soname loads, its unversioned name is skipped, so five probes are expected instead of
    // ten.
    findMissingLibrary ([&] (const char* name) { tried.push_back (name); return runtime41.count (name) > 0 || runtimeToolkit.count (name) > 0; });
    EXPECT_EQ (tried, (std::vector<std::string> { "libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0", "libsoup-3.0.so.0",
                                                  "libgtk-3.so.0", "libglib-2.0.so.0" }));
}
#endif
