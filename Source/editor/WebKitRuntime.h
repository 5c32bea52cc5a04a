#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <functional>

// Whether the libraries the Linux web view loads at run time are there, and keeping them loaded.
namespace quorvane::webkit
{
struct LibraryName
{
    const char* soname;      // what the runtime package installs
    const char* unversioned; // what only the -dev package adds
};

// Loads a library by name; true when it loaded.
using Loader = std::function<bool (const char* name)>;

// The soname of the first library the web view needs that loads by neither of its names, or an
// empty string when they all load. The older WebKitGTK API counts only when the current one is
// incomplete; a missing WebKit library is named from the current API.
juce::String findMissingLibrary (const Loader& load);

// Loads the libraries for the rest of the process (once) and returns findMissingLibrary's answer.
juce::String loadForProcessLifetime();
} // namespace quorvane::webkit
#endif
