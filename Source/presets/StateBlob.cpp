/*
 * Unpacks copyXmlToBinary's layout: an 8-byte header, then UTF-8 text. The XML is parsed only
 * after the plain-and-shallow check.
 */
#include "StateBlob.h"
#include "ParseGuard.h"

namespace quorvane::presets
{
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength <= 0)
        return nullptr;

    // The text length is capped at the bytes present: a 100-byte blob claiming 500 reads 92.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, textLength));
    if (! xmlIsPlainAndShallow (text))
        return nullptr;

    return juce::parseXML (text);
}
} // namespace quorvane::presets
