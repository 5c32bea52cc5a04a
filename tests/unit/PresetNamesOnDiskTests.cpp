// Preset names as the file system takes them: any name that stays in its folder saves, lists,
// loads, steps and deletes, up to the longest file name the file system allows.
#include "PresetTestSupport.h"

#include <iterator>
#include <unistd.h>

using namespace presettest;

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

size_t utf8Bytes (const juce::String& s) { return s.getNumBytesAsUTF8(); }

float mixOf (QuorvaneAudioProcessor& p) { return parameter (p, "mix").getValue(); }

// The names a producer may type or find on disk that are ordinary file names here.
const juce::String ordinaryNames[] = {
    "Verse: Soft", "A\\B", " Leading blank", "Trailing blank ", "tab\there", utf8 ("Gr\xc3\xbc\xc3\x9f" "e Bass"),
    utf8 ("\xf0\x9f\x8e\x9b Pump"), "<img src=x onerror=alert(1)>", "C:drive", "..\\up",
};

// Steps through the list as the page does (select, then load what was named), from the current
// preset, once round in each direction: every entry must load, be visited once, and the last step
// must come back to where it started.
::testing::AssertionResult stepsComeRound (VarnholtPresetManager& manager, const juce::StringArray& list)
{
    const auto start = manager.getCurrentPresetName();
    for (const int direction : { 1, -1 })
    {
        juce::StringArray visited;
        for (int i = 0; i < list.size(); ++i)
        {
            const auto name = direction > 0 ? manager.selectNextPreset() : manager.selectPreviousPreset();
            if (! manager.loadPreset (name))
                return ::testing::AssertionFailure() << "direction " << direction << ": " << name.quoted() << " does not load";
            visited.add (name);
        }
        if (visited[visited.size() - 1] != start)
            return ::testing::AssertionFailure() << "direction " << direction << " ends at " << visited[visited.size() - 1].quoted();
        visited.sort (true);
        if (visited != list)
            return ::testing::AssertionFailure() << "direction " << direction << " visits " << visited.joinIntoString (" | ");
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (PresetNamesOnDisk, OrdinaryFileNamesSaveListLoadStepAndDelete)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    auto& manager = p.presetManager;

    for (size_t i = 0; i < std::size (ordinaryNames); ++i)
    {
        const auto& name = ordinaryNames[i];
        SCOPED_TRACE (name.quoted());
        parameter (p, "mix").setValueNotifyingHost ((float) (i + 1) / 20.0f);
        const auto saved = mixOf (p);

        ASSERT_TRUE (manager.savePreset (name));
        EXPECT_TRUE (home.user().getChildFile (name + ".json").existsAsFile());
        EXPECT_TRUE (manager.getPresetList().contains (name));

        parameter (p, "mix").setValueNotifyingHost (0.99f);
        ASSERT_TRUE (manager.loadPreset (name));
        EXPECT_EQ (mixOf (p), saved);
        EXPECT_EQ (manager.getCurrentPresetName(), name);
    }

    // Only the twelve factory files and these names lie in the folders.
    const auto list = manager.getPresetList();
    EXPECT_EQ (list.size(), 12 + (int) std::size (ordinaryNames));

    ASSERT_TRUE (manager.loadPreset ("Init"));
    EXPECT_TRUE (stepsComeRound (manager, list));

    for (const auto& name : ordinaryNames)
    {
        SCOPED_TRACE (name.quoted());
        EXPECT_TRUE (manager.deletePreset (name));
        EXPECT_FALSE (home.user().getChildFile (name + ".json").exists());
        EXPECT_FALSE (manager.getPresetList().contains (name));
    }
    EXPECT_EQ (childNames (home.user()), juce::StringArray());
}

// Files put into the folders by hand: every name the list offers loads (and, in User, deletes),
// so stepping never sticks; a file whose name would lead to another file is not offered.
TEST (PresetNamesOnDisk, EveryListedPresetLoadsAndSteppingComesRound)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    auto& manager = p.presetManager;

    const auto put = [] (const juce::File& folder, const juce::String& fileName) {
        const auto file = folder.getChildFile ("./" + fileName);   // "./" keeps a leading "~" a child
        ASSERT_EQ (file.getParentDirectory(), folder) << fileName;
        ASSERT_TRUE (file.replaceWithText (R"({"parameters": {"mix": 0.5}})")) << fileName;
    };
    home.user().createDirectory();
    for (const auto& name : ordinaryNames)
        put (home.user(), name + ".json");
    put (home.factory(), "Odd: Factory.json");
    for (const auto* unreachable : { ".json", "..json", "...json", "~x.json", "~.json" })
    {
        put (home.user(), unreachable);
        put (home.factory(), unreachable);
    }

    const auto list = manager.getPresetList();
    EXPECT_EQ (list.size(), 13 + (int) std::size (ordinaryNames)) << list.joinIntoString (" | ");
    for (const auto* unreachable : { ".json", ".", "..", "~x", "~" })
        EXPECT_FALSE (list.contains (unreachable)) << unreachable;

    for (const auto& name : list)
    {
        SCOPED_TRACE (name.quoted());
        parameter (p, "mix").setValueNotifyingHost (0.1f);
        ASSERT_TRUE (manager.loadPreset (name));
        EXPECT_NE (mixOf (p), 0.1f);
    }

    ASSERT_TRUE (manager.loadPreset (list[0]));
    EXPECT_TRUE (stepsComeRound (manager, list));

    for (const auto& name : list)
    {
        if (! manager.isFactoryPreset (name))
            EXPECT_TRUE (manager.deletePreset (name)) << name.quoted();
    }
    EXPECT_EQ (childNames (home.user()), (juce::StringArray { "...json", "..json", ".json", "~.json", "~x.json" }));
}

// The save writes a temporary file beside the preset and renames it: that file must not need a
// longer name than the preset's own.
TEST (PresetNamesOnDisk, LongestNameTheFileSystemTakesSavesAndOneByteMoreFailsCleanly)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    auto& manager = p.presetManager;
    home.user().createDirectory();

    const auto maxFileName = (size_t) ::pathconf (home.user().getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GE (maxFileName, (size_t) 64);
    const auto longestName = maxFileName - utf8Bytes (".json");

    // A name of exactly longestName bytes: the repeated character, then ASCII to make up the count.
    const auto nameOfLongest = [&] (const juce::String& unit) {
        juce::String name;
        while (utf8Bytes (name + unit) <= longestName)
            name += unit;
        while (utf8Bytes (name) < longestName)
            name += "a";
        return name;
    };

    for (const auto& unit : { juce::String ("a"), utf8 ("\xc3\xbc"), utf8 ("\xe2\x82\xac"), utf8 ("\xf0\x9f\x8e\x9b") })
    {
        SCOPED_TRACE (unit);
        const auto name = nameOfLongest (unit);
        ASSERT_EQ (utf8Bytes (name), longestName);

        parameter (p, "mix").setValueNotifyingHost (0.35f);
        ASSERT_TRUE (manager.savePreset (name));
        EXPECT_EQ (childNames (home.user()), juce::StringArray (name + ".json"));
        parameter (p, "mix").setValueNotifyingHost (0.9f);
        ASSERT_TRUE (manager.loadPreset (name));
        EXPECT_NEAR (mixOf (p), 0.35f, 1.0e-6f);
        EXPECT_TRUE (manager.getPresetList().contains (name));

        // One byte more cannot be a file name here: the save fails and leaves nothing behind.
        const auto tooLong = name + "b";
        LogCapture log;
        EXPECT_FALSE (manager.savePreset (tooLong));
        EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
        EXPECT_EQ (childNames (home.user()), juce::StringArray (name + ".json"));
        EXPECT_EQ (manager.getCurrentPresetName(), name);

        ASSERT_TRUE (manager.deletePreset (name));
    }
}
