#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::presets
{
// Writes text (UTF-8, no byte-order mark, line feeds as CR LF) to a temporary file beside
// target, checks that every byte reached the disk, then renames it over target. On any
// failure target is left exactly as it was, the temporary file is removed and the result is
// false.
bool replaceFileAtomically (const juce::File& target, const juce::String& text);
} // namespace quorvane::presets
