#pragma once

#include <juce_core/juce_core.h>

// JUCE's JSON and XML readers recurse once per nesting level, so a hostile file nested a
// hundred thousand levels deep would overflow the stack. These checks run first and turn such
// text away. Real preset files and state documents nest two levels deep. Both also refuse text
// that is not well-formed UTF-8, which JUCE's readers may step past the end of.
namespace quorvane::presets
{
constexpr int maxDocumentNesting = 64;
constexpr int maxAttributesPerElement = 64;
constexpr int maxObjectMembers = 1024;

// False when the JSON text opens more than maxDepth objects or arrays inside each other, has an
// object of more than maxObjectMembers members (the reader's time grows with the square of that
// count; a preset's parameters are 175), or holds a number JUCE's reader cannot read safely: an
// integer part of more than 18 digits overflows its 64-bit accumulator, an exponent of more than
// 9 digits its int, and a '-' with nothing after it makes it read past the end.
bool jsonIsShallowAndReadable (const juce::String& text, int maxDepth = maxDocumentNesting);

// False when text that JUCE may read as a number (juce::String::getDoubleValue, and so a
// juce::var holding a string) has an exponent of more than 9 digits, which overflows the int
// the reader adds them up in.
bool numberTextIsReadable (const juce::String& text);

// False when the XML text nests elements deeper than maxDepth, or holds anything beyond the
// plain element/attribute/text form JUCE writes (a DOCTYPE, an unknown entity, a broken tag, a
// repeated attribute, more than maxAttributesPerElement attributes on one element): the reader
// expands DTD entities into elements or into each other without end, reads the text of an
// entity it does not know back as elements, and takes time growing with the square of an
// element's attribute count (a state element has two or three).
bool xmlIsPlainAndShallow (const juce::String& text, int maxDepth = maxDocumentNesting);
} // namespace quorvane::presets
