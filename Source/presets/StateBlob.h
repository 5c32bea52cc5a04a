#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quorvane::presets
{
// The XML document inside a state blob in juce::AudioProcessor::copyXmlToBinary's layout
// (magic number, length, UTF-8 text), checked as juce::AudioProcessor::getXmlFromBinary
// checks it; null when any check fails, and also when the text is not valid UTF-8, is nested
// far deeper than a state document or is not the plain XML JUCE writes.
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);
} // namespace quorvane::presets
