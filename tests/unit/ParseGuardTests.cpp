// The nesting checks that run before JUCE's recursive JSON and XML readers.
#include "PresetTestSupport.h"
#include "presets/ParseGuard.h"

using quorvane::presets::jsonIsShallowAndReadable;
using quorvane::presets::numberTextIsReadable;
using quorvane::presets::xmlIsPlainAndShallow;

namespace
{
// Returns n back-to-back copies of piece, used to build deep or long inputs.
juce::String times (const juce::String& piece, int n) { return juce::String::repeatedString (piece, n); }

// An object with n distinct members.
juce::String objectWithMembers (int n)
{
    // For n = 3 this builds {"k0": 0, "k1": 0, "k2": 0}.
    juce::StringArray members;
    for (int i = 0; i < n; ++i)
        members.add ("\"k" + juce::String (i) + "\": 0");
    return "{" + members.joinIntoString (", ") + "}";
}

// An element with n distinct attributes.
juce::String elementWithAttributes (int n)
{
    // Parts are joined with spaces, so n = 2 gives <r a0="" a1="" />.
    juce::StringArray parts ("<r");
    for (int i = 0; i < n; ++i)
        parts.add ("a" + juce::String (i) + "=\"\"");
    parts.add ("/>");
    return parts.joinIntoString (" ");
}
} // namespace

// The JSON guard allows 64 levels of nesting and 1024 members per object. The member limit applies
// to each object separately, so many sibling objects pass, and array length is not limited.
TEST (ParseGuard, JsonNestingAndNumbers)
{
    struct Case
    {
        const char* description;
        juce::String text;
        bool accepted;
    };
    // Brackets, commas and digits inside double- or single-quoted strings are ignored, and an
    // escaped quote does not end a string. Closers do not cancel openers that come after them. An
    // integer part of 19 digits is refused even when the value fits in 64 bits, as
    // -9223372036854775808 shows, while fraction digits are unlimited. An exponent may have 9
    // digits but not 10. A trailing minus sign and broken UTF-8 sequences are refused, and empty
    // text passes.
    const Case cases[] = {
        { "a preset document", R"({"parameters": {"mix": 1.0, "steps": 0.5}, "version": "1.0.0", "plugin": "Quorvane"})", true },
        { "empty text", "", true },
        { "64 levels", times ("[", 64) + times ("]", 64), true },
        { "65 levels", times ("[", 65) + times ("]", 65), false },
        { "100000 levels, never closed", times ("[", 100000), false },
        { "100000 object levels", times (R"({"a": )", 100000), false },
        { "brackets inside a string", R"({"a": ")" + times ("[", 1000) + R"("})", true },
        { "an escaped quote keeps the string open", R"({"a": "\")" + times ("{", 1000) + R"("})", true },
        { "single-quoted strings", "['" + times ("[", 1000) + "']", true },
        { "closers inside a string hide nothing", R"(["]]]]]]]]]]", )" + times ("[", 100), false },
        { "stray closers first hide nothing", times ("]", 1000) + times ("[", 100), false },
        { "siblings do not add up", "[" + times ("[[]], ", 1000) + "[]]", true },
        { "an 18-digit integer", "[999999999999999999, -999999999999999999]", true },
        { "a 19-digit integer", "[9999999999999999999]", false },
        { "a 19-digit negative integer", "[-9223372036854775808]", false },
        { "a 19-digit integer before its fraction", "[1234567890123456789.5]", false },
        { "a long fraction", "[0.33333333333333333333333333, 1.5e-7]", true },
        { "long digit runs inside strings", R"({"12345678901234567890": "12345678901234567890"})", true },
        { "long digit runs inside single-quoted strings", "['1e12345678901234567890']", true },
        { "a long digit run right after a string", R"(["a"12345678901234567890])", false },
        { "2^64, which the reader wraps to 0", R"({"mix": 18446744073709551616})", false },
        { "a 10-digit exponent after a capital E and a plus", "[5E+1234567890]", false },
        { "a minus sign, blanks, then a number", "[- 1, -0.5]", true },
        { "a minus sign at the end", R"({"a": -)", false },
        { "a minus sign and blanks at the end", "[- \n ", false },
        { "exponents of 9 digits", "[1e-999999999, 2.5E+000000001, 0.33333333333333333333e5]", true },
        { "an exponent of 10 digits", "[0.20E4089805483818]", false },
        { "a negative exponent of 10 digits", "[1e-1234567890]", false },
        { "two-, three- and four-byte characters", juce::String::fromUTF8 ("[\"\xc3\xbc \xe2\x82\xac \xf0\x9f\x8e\xb5\"]"), true },
        { "a lead byte cut off by the end after an escape", juce::String::fromUTF8 ("[\"\\\xc9"), false },
        { "a lead byte followed by another lead byte", juce::String::fromUTF8 ("[\"\xd7\xd7\"]"), false },
        { "1024 members", objectWithMembers (1024), true },
        { "1025 members", objectWithMembers (1025), false },
        { "100000 members", objectWithMembers (100000), false },
        { "100000 members of nested objects", "[" + times (objectWithMembers (100) + ", ", 1000) + "{}]", true },
        { "commas inside strings", R"({"a": ")" + times (",", 100000) + R"("})", true },
        { "100000 array elements", "[" + times ("0, ", 100000) + "0]", true },
    };

    // The description identifies a failing case, since only the two booleans are printed.
    for (const auto& c : cases)
        EXPECT_EQ (jsonIsShallowAndReadable (c.text), c.accepted) << c.description;
}

// Applies the exponent rule alone, to the text of a single number. Nine exponent digits pass and
// ten fail even when they are leading zeros, as -2.5e-0000000001 shows.
TEST (ParseGuard, NumberText)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // Text with no exponent digits, including empty text and a run of e's, is accepted.
    const Case cases[] = {
        { "0.5", true },
        { "", true },
        { "-1.5e-38", true },
        { "1e999999999", true },
        { "1e1234567890", false },
        { "0.5E+4294967297", false },
        { "-2.5e-0000000001", false },
        { "nine e's: eeeeeeeee 123", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (numberTextIsReadable (c.text), c.accepted) << c.text;
}

// The XML guard allows 64 levels of nesting and 64 attributes per element. It accepts a
// declaration, comments, CDATA, the five predefined entities and numeric character references.
TEST (ParseGuard, XmlNestingAndForm)
{
    QuorvaneAudioProcessor p;
    juce::MemoryBlock state;
    // The processor's own saved state must pass, so the guard never blocks a normal restore.
    p.getStateInformation (state);

    struct Case
    {
        const char* description;
        juce::String text;
        bool accepted;
    };
    // Markup inside comments, CDATA and attribute values does not count toward depth. A DOCTYPE,
    // an unknown entity, a malformed tag, an attribute without a value, a closer with no opener,
    // an attribute repeated in one element, an unterminated comment and broken UTF-8 are all
    // refused. The same attribute name on different elements is fine.
    const Case cases[] = {
        { "a state document", presettest::xmlOf (state), true },
        { "declaration, comment and entities", R"(<?xml version="1.0"?><!-- <a><a> --><r a="&amp;&lt;&gt;&quot;&apos;&#10;&#x1F;">x &amp; y<![CDATA[<a><a>]]></r>)", true },
        { "64 levels", times ("<a>", 64) + times ("</a>", 64), true },
        { "65 levels", times ("<a>", 65) + times ("</a>", 65), false },
        { "100000 levels", times ("<a>", 100000) + times ("</a>", 100000), false },
        { "100000 levels, never closed", times ("<Parameters>", 100000), false },
        { "self-closed siblings", "<r>" + times (R"(<PARAM id="x" value="1"/>)", 1000) + "</r>", true },
        { "closers inside attribute values hide nothing", times (R"(<a x="/></a>">)", 100), false },
        { "a '>' inside an attribute value", R"(<a x=">"><b y='>'/></a>)", true },
        { "a DOCTYPE", R"(<!DOCTYPE r [<!ENTITY e "&e;">]><r>&e;</r>)", false },
        { "an unknown entity", "<r>&e;</r>", false },
        { "an entity that would read as elements", "<r>&" + times ("<a>", 100) + ";</r>", false },
        { "a broken tag", R"(<r><a "x">)" + times ("<a>", 100) + "</r>", false },
        { "an attribute without a value", R"(<r><a x>)" + times ("<a>", 100) + "</r>", false },
        { "a closer without an opener", "</a><r/>", false },
        { "a repeated attribute", R"(<r><PARAM id="mix" value="1" id="swing"/></r>)", false },
        { "the same name in two elements", R"(<r id="a"><PARAM id="mix"/></r>)", true },
        { "an unterminated comment", "<r><!-- ", false },
        { "two-, three- and four-byte characters", juce::String::fromUTF8 ("<r a=\"\xc3\xbc \xe2\x82\xac \xf0\x9f\x8e\xb5\"/>"), true },
        { "lead bytes without their continuations", juce::String::fromUTF8 ("<?xml \xd7\xd7\xd7?><r/>"), false },
        { "a stray continuation byte", juce::String::fromUTF8 ("<r a=\"0.7\xb9\"/>"), false },
        { "64 attributes", elementWithAttributes (64), true },
        { "65 attributes", elementWithAttributes (65), false },
        { "100000 attributes", elementWithAttributes (100000), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (xmlIsPlainAndShallow (c.text), c.accepted) << c.description;
}
