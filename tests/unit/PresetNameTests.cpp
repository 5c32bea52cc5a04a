// Which names may become a preset file, and where that file lies.
#include "presets/PresetName.h"

#include <gtest/gtest.h>

using quorvane::presets::presetFileIn;
using quorvane::presets::presetNameOf;

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
} // namespace

TEST (PresetName, NamesTheFileSystemTakesMapToAFileDirectlyInTheFolder)
{
    const juce::File folder ("/presets/User");
    const juce::String names[] = {
        "Init", "My Beat", ".json", "a.b", "...", "x..y", "..x", " spaced ", "-dash", "a~b", "$HOME", "Verse: Soft",
        "A\\B", "..\\x", "C:x", "tab\there", "line\nbreak", juce::String::charToString (1), juce::String::charToString (0x7f),
        "<img src=x onerror=alert(1)>", utf8 ("Gr\xc3\xbc\xc3\x9f" "e"), utf8 ("\xf0\x9f\x8e\x9b Pump"),
    };
    for (const auto& name : names)
    {
        const auto file = presetFileIn (folder, name);
        EXPECT_EQ (file.getParentDirectory(), folder) << name.quoted();
        EXPECT_EQ (file.getFileName(), name + ".json") << name.quoted();
        EXPECT_EQ (presetNameOf (file), name) << name.quoted();
    }
}

TEST (PresetName, NamesThatWouldLeaveTheFolderAreRefused)
{
    const juce::File folder ("/presets/User");
    const juce::String names[] = {
        "", ".", "..", "../x", "../../etc/passwd", "a/b", "/absolute/path", "/", "Keep/",
        "~", "~x", "~root", "~.json", "~/x",   // JUCE reads a leading tilde as a home folder
    };
    for (const auto& name : names)
        EXPECT_EQ (presetFileIn (folder, name), juce::File()) << name.quoted();
}

// A file in a preset folder whose name would name another file is not a preset.
TEST (PresetName, FilesWhoseNameLeadsElsewhereHaveNoPresetName)
{
    const juce::File folder ("/presets/User");
    for (const auto* fileName : { ".json", "..json", "...json", "~x.json", "~.json" })
        EXPECT_EQ (presetNameOf (folder.getChildFile ("./" + juce::String (fileName))), juce::String()) << fileName;
}
