#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::presets
{
// The file of a preset name directly inside folder ("<name>.json"), or a default juce::File
// when the name would lead anywhere else: empty, "." or "..", holding a path separator, a
// drive colon or a control character, or absolute (JUCE also reads a leading "~" as a home).
juce::File presetFileIn (const juce::File& folder, const juce::String& name);
} // namespace quorvane::presets
