// Which names may become a preset file, and where that file lies.
#include "presets/PresetName.h"

#include <gtest/gtest.h>

using quorvane::presets::presetFileIn;

TEST (PresetName, PlainNamesMapToAFileDirectlyInTheFolder)
{
    const juce::File folder ("/presets/User");
    const juce::String names[] = {
        "Init", "My Beat", ".json", "a.b", "...", "x..y", " spaced ", "-dash", "a~b", "$HOME",
        juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e")),
    };
    for (const auto& name : names)
    {
        const auto file = presetFileIn (folder, name);
        EXPECT_EQ (file.getParentDirectory(), folder) << name;
        EXPECT_EQ (file.getFileName(), name + ".json") << name;
    }
}

TEST (PresetName, NamesThatWouldLeaveTheFolderAreRefused)
{
    const juce::File folder ("/presets/User");
    const juce::String names[] = {
        "", ".", "..", "../x", "../../etc/passwd", "a/b", "/absolute/path", "a\\b", "..\\x", "C:x", "C:\\x",
        "line\nbreak", "tab\there", juce::String::charToString (1), juce::String::charToString (0x7f),
        juce::String::charToString (0x85),
        "~", "~root", "~.json",   // JUCE reads a leading tilde as a home folder
    };
    for (const auto& name : names)
        EXPECT_EQ (presetFileIn (folder, name), juce::File()) << name.quoted();
}
