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

    // JUCE reads a broken UTF-8 sequence one way when it reads a number from it and another when
    // it writes it out, so such a state would not save as it was restored.
    const auto* utf8 = static_cast<const char*> (data) + 8;
    const auto utf8Length = juce::jmin (sizeInBytes - 8, textLength);
    if (! juce::CharPointer_UTF8::isValidString (utf8, utf8Length))
        return nullptr;

    const auto text = juce::String::fromUTF8 (utf8, utf8Length);
    if (! xmlIsPlainAndShallow (text))
        return nullptr;

    return juce::parseXML (text);
}
} // namespace quorvane::presets
