#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The preset file format: a one-line JSON object {"parameters": {...}, "version": "1.0.0",
// "plugin": ...}, plus "factory": true as the last member in factory files.
namespace quorvane::presets
{
inline constexpr const char* documentVersion = "1.0.0";

// Every ranged parameter of the processor, in list order: identifier -> normalised value.
juce::var createParametersObject (const juce::AudioProcessor& processor);

// The document's text: one line, a blank after every colon and comma, up to 15 decimals.
juce::String toPresetText (const juce::var& document);

// The parsed text, or a void var when it is not JSON or is nested far deeper than a preset.
juce::var parsePresetText (const juce::String& text);

// A preset file is a few kilobytes; a file far larger is no preset, and reading it whole would
// stall the caller and, past 2 GB, overflow JUCE's int-sized text conversion.
inline constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

// Reads and parses a file; a void var when it cannot be read or parsed or is larger than
// maxPresetFileBytes.
juce::var readPresetFile (const juce::File& file);

// A value as a float the way juce::var converts it (strings read as numbers, true as 1), or
// nothing when that would be NaN, infinite or beyond float's range, or when it is a string JUCE
// cannot read as a number safely.
std::optional<float> toFiniteFloat (const juce::var& value);
} // namespace quorvane::presets
