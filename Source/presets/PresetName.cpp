#include "PresetName.h"

namespace quorvane::presets
{
namespace
{
bool staysInFolder (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;

   #if JUCE_WINDOWS
    if (name.containsAnyOf ("/\\:"))
        return false;
   #else
    if (name.containsChar ('/'))
        return false;
   #endif

    // getChildFile would take such a name as a path of its own, not as a child.
    return ! juce::File::isAbsolutePath (name);
}
} // namespace

juce::File presetFileIn (const juce::File& folder, const juce::String& name)
{
    if (! staysInFolder (name))
        return {};

    const auto fileName = name + ".json";
    const auto file = folder.getChildFile (fileName);

    // Whatever the platform makes of the name, the file must sit directly in the folder.
    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};

    return file;
}

juce::String presetNameOf (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    return presetFileIn (file.getParentDirectory(), name) == file ? name : juce::String();
}
} // namespace quorvane::presets
