#include "WebKitRuntime.h"

#if JUCE_LINUX
 #include <dlfcn.h>

namespace quorvane::webkit
{
namespace
{
// The names JUCE's web view tries, in its order: each library by its soname, then unversioned.
constexpr LibraryName currentWebKit[] { { "libwebkit2gtk-4.1.so.0", "libwebkit2gtk-4.1.so" },
                                        { "libjavascriptcoregtk-4.1.so.0", "libjavascriptcoregtk-4.1.so" },
                                        { "libsoup-3.0.so.0", "libsoup-3.0.so" } };
constexpr LibraryName olderWebKit[] { { "libwebkit2gtk-4.0.so.37", "libwebkit2gtk-4.0.so" },
                                      { "libjavascriptcoregtk-4.0.so.18", "libjavascriptcoregtk-4.0.so" },
                                      { "libsoup-2.4.so.1", "libsoup-2.4.so" } };
constexpr LibraryName toolkit[] { { "libgtk-3.so.0", "libgtk-3.so" },
                                  { "libglib-2.0.so.0", "libglib-2.0.so" } };

template <size_t n>
const char* firstMissing (const LibraryName (&set)[n], const Loader& load)
{
    for (const auto& library : set)
        if (! load (library.soname) && ! load (library.unversioned))
            return library.soname;
    return nullptr;
}
} // namespace

juce::String findMissingLibrary (const Loader& load)
{
    const char* missing = firstMissing (currentWebKit, load);
    if (missing != nullptr && firstMissing (olderWebKit, load) == nullptr)
        missing = nullptr;
    if (missing == nullptr)
        missing = firstMissing (toolkit, load);
    return missing != nullptr ? juce::String (missing) : juce::String();
}

juce::String loadForProcessLifetime()
{
    // JUCE loads WebKitGTK into the host's process and closes it again when the module shuts down.
    // Loading it starts threads of its own that outlive the close, and they crash the host once
    // their code is unmapped; so the libraries stay loaded for the rest of the process.
    static const juce::String missing = findMissingLibrary ([] (const char* name)
    {
        return dlopen (name, RTLD_LAZY | RTLD_NODELETE) != nullptr;
    });
    return missing;
}
} // namespace quorvane::webkit
#endif
