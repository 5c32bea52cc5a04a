// A temporary HOME of the process's own, for test programs and fuzz targets.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testmain
{
// Points HOME at a fresh folder of this process's own and returns it (an empty path on failure).
// Presets are written under HOME, and ctest runs many test processes side by side.
inline juce::File useFreshHome (const char* prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (juce::String (prefix) + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    const juce::File home (pattern);
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return home;
}
} // namespace testmain
