#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::presets
{
// The file of a preset name directly inside folder ("<name>.json"), or a default juce::File
// when the name would lead anywhere else: empty, "." or "..", holding a path separator (on
// Windows also a drive colon), or read by JUCE as a path of its own (a leading "~" is a home
// folder). Any other character the file system takes is part of the name.
juce::File presetFileIn (const juce::File& folder, const juce::String& name);

// The preset name of a file in a preset folder, or an empty string when that name would not
// lead back to this very file (such a file could be listed but never loaded).
juce::String presetNameOf (const juce::File& file);
} // namespace quorvane::presets
