#pragma once

#include <juce_core/juce_core.h>

// JUCE's JSON and XML readers recurse once per nesting level, so a hostile file nested a
// hundred thousand levels deep would overflow the stack. These checks run first and turn such
// text away. Real preset files and state documents nest two levels deep.
namespace quorvane::presets
{
constexpr int maxDocumentNesting = 64;

// False when the JSON text opens more than maxDepth objects or arrays inside each other.
bool jsonNestingWithin (const juce::String& text, int maxDepth = maxDocumentNesting);

// JUCE's number reader gathers the digits of a number's whole part in a 64-bit integer and those
// of an exponent in an int, and overflows both without a check. Nothing the plug-in writes
// comes near these limits.
constexpr int maxWholeNumberDigits = 18;
constexpr int maxExponentDigits = 9;

// False when a number in the JSON text (outside strings) has a longer whole part or exponent.
bool jsonNumbersWithinReach (const juce::String& text);

// Both checks above: true when JUCE's JSON reader can be given the text.
bool jsonIsSafeToRead (const juce::String& text);

// False when the text, read as a number the way juce::String::getDoubleValue reads it, has an
// exponent longer than maxExponentDigits.
bool numberTextWithinReach (const juce::String& text);

// False when the XML text nests elements deeper than maxDepth, or holds anything beyond the
// plain element/attribute/text form JUCE writes (a DOCTYPE, an unknown entity, a broken tag, a
// repeated attribute): the reader expands DTD entities into elements or into each other without
// end, and reads the text of an entity it does not know back as elements.
bool xmlIsPlainAndShallow (const juce::String& text, int maxDepth = maxDocumentNesting);
} // namespace quorvane::presets
