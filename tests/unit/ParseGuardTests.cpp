// The nesting checks that run before JUCE's recursive JSON and XML readers.
#include "PresetTestSupport.h"
#include "presets/ParseGuard.h"

using quorvane::presets::jsonNestingWithin;
using quorvane::presets::jsonNumbersWithinReach;
using quorvane::presets::numberTextWithinReach;
using quorvane::presets::xmlIsPlainAndShallow;

namespace
{
juce::String times (const juce::String& piece, int n) { return juce::String::repeatedString (piece, n); }

struct GuardCase
{
    const char* description;
    juce::String text;
    bool accepted;
};
} // namespace

TEST (ParseGuard, JsonNesting)
{
    const GuardCase cases[] = {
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
    };

    for (const auto& c : cases)
        EXPECT_EQ (jsonNestingWithin (c.text), c.accepted) << c.description;
}

// JUCE's reader overflows a whole part of 19 digits or more and an exponent of 10 digits or more.
TEST (ParseGuard, JsonNumbers)
{
    const GuardCase cases[] = {
        { "a preset document", R"({"parameters": {"mix": 0.123456789012345, "steps": 1e-05, "a": -1.5E+300}})", true },
        { "18-digit whole part", "[123456789012345678]", true },
        { "19-digit whole part", "[1234567890123456789]", false },
        { "19-digit negative whole part", "[-1234567890123456789.5]", false },
        { "2^64, read as 0", R"({"mix": 18446744073709551616})", false },
        { "long fraction", "[0." + times ("7", 5000) + "]", true },
        { "9-digit exponent", "[1e123456789, 1E-123456789, 1e+000000001]", true },
        { "10-digit exponent", "[0.5e4294967296]", false },
        { "10-digit exponent after a sign", "[0.5e-4294967296]", false },
        { "10-digit exponent after a capital E and a plus", "[5E+1234567890]", false },
        { "digits inside strings", R"({"12345678901234567890": "1e12345678901234567890"})", true },
        { "digits inside single-quoted strings", "['1e12345678901234567890']", true },
        { "digits right after a string", R"(["a"12345678901234567890])", false },
        { "siblings do not add up", "[" + times ("123456789, ", 100) + "1]", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (jsonNumbersWithinReach (c.text), c.accepted) << c.description;
}

TEST (ParseGuard, NumberText)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        { "0.5", true },
        { "  -1.25e-123456789", true },
        { "0.5e4294967296", false },
        { "+.5E-0000000001", false },
        { "1e", true },
        { "name 1e12345678901", true },   // not read as a number with that exponent at all
        { "", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (numberTextWithinReach (c.text), c.accepted) << c.text;
}

TEST (ParseGuard, XmlNestingAndForm)
{
    QuorvaneAudioProcessor p;
    juce::MemoryBlock state;
    p.getStateInformation (state);

    const GuardCase cases[] = {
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
    };

    for (const auto& c : cases)
        EXPECT_EQ (xmlIsPlainAndShallow (c.text), c.accepted) << c.description;
}
