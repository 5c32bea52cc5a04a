#include "PresetName.h"

namespace quorvane::presets
{
namespace
{
bool isPlainName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || (c >= 0x7f && c < 0xa0))
            return false;
    }
    return true;
}
} // namespace

juce::File presetFileIn (const juce::File& folder, const juce::String& name)
{
    if (! isPlainName (name))
        return {};

    const auto fileName = name + ".json";
    const auto file = folder.getChildFile (fileName);

    // Whatever the platform makes of the name, the file must sit directly in the folder.
    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};

    return file;
}
} // namespace quorvane::presets
