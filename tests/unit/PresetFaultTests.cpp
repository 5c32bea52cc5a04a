// Hostile or broken input and failing disks: names that would leave the preset folders, saves
// that cannot complete, values that are not numbers, documents nested to overflow a stack, and
// the name and tooltip setting shared with the host's state thread.
#include "PresetTestSupport.h"
#include "presets/PresetDocument.h"

#include <thread>

using namespace presettest;

namespace
{
juce::StringArray everythingUnder (const juce::File& folder)
{
    juce::StringArray entries;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        entries.add (f.getRelativePathFrom (folder) + (f.isDirectory() ? "/" : " " + juce::String (f.getSize())));
    entries.sort (false);
    return entries;
}

bool allRawValuesFinite (QuorvaneAudioProcessor& p)
{
    for (auto* param : p.getParameters())
        if (auto* raw = p.apvts.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID());
            raw == nullptr || ! std::isfinite (raw->load()) || ! std::isfinite (param->getValue()))
            return false;
    return true;
}
} // namespace

TEST (PresetFaults, NamesThatWouldLeaveThePresetFoldersTouchNothing)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    auto& manager = p.presetManager;

    // Where a name joined blindly to the User or Factory folder would lead.
    const auto outside = home.home().getChildFile ("outside");
    home.presets().getChildFile ("x.json").replaceWithText (R"({"parameters": {"mix": 0.5}})");
    home.user().getChildFile ("a/b.json").create();
    home.user().getChildFile ("a/b.json").replaceWithText (R"({"parameters": {"mix": 0.5}})");
    outside.getSiblingFile ("outside.json").replaceWithText (R"({"parameters": {"mix": 0.5}})");

    const juce::String names[] = {
        "../x", "../Factory/Init", "../../Presets/x", "a/b", "..", ".", "/", "x/",
        outside.getFullPathName(), "~/outside", "~x", "~",
    };

    parameter (p, "mix").setValueNotifyingHost (0.3f);
    const auto before = Snapshot::of (p);
    const auto files = everythingUnder (home.home());

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.quoted());
        for (const auto& [operation, run] : std::initializer_list<std::pair<const char*, std::function<bool()>>> {
                 { "save", [&] { return manager.savePreset (name); } },
                 { "load", [&] { return manager.loadPreset (name); } },
                 { "delete", [&] { return manager.deletePreset (name); } } })
        {
            SCOPED_TRACE (operation);
            LogCapture log;
            EXPECT_FALSE (run());
            EXPECT_EQ (log.lines(), juce::StringArray ("[PresetManager] Invalid preset name: " + name));
            EXPECT_TRUE (Snapshot::of (p) == before);
            EXPECT_EQ (everythingUnder (home.home()), files);
        }
        EXPECT_FALSE (manager.isFactoryPreset (name));
    }
}

// A save that cannot be written completely reports false and leaves the old file as it was.
TEST (PresetFaults, FailedSaveKeepsTheOldFile)
{
    struct Technique
    {
        const char* description;
        std::function<std::shared_ptr<void> (const juce::File& user)> apply;   // undone when released
    };
    const Technique techniques[] = {
        { "read-only User folder", [] (const juce::File& user) { return std::make_shared<ScopedUnwritableFolder> (user); } },
        { "full disk", [] (const juce::File&) { return std::make_shared<ScopedFileSizeLimit> (1024); } },
    };

    for (const auto& technique : techniques)
    {
        SCOPED_TRACE (technique.description);
        ScopedHome home;
        QuorvaneAudioProcessor p;
        ASSERT_TRUE (p.presetManager.savePreset ("Mine"));
        const auto file = home.user().getChildFile ("Mine.json");
        juce::MemoryBlock old;
        ASSERT_TRUE (file.loadFileAsData (old));

        const auto elsewhere = home.home().getChildFile ("Other.json");
        elsewhere.replaceWithText ("{}");
        ASSERT_TRUE (p.presetManager.loadPresetFromFile (elsewhere));
        parameter (p, "mix").setValueNotifyingHost (0.2f);

        {
            const auto failure = technique.apply (home.user());
            ASSERT_FALSE (canWriteFileIn (home.user()));

            LogCapture log;
            EXPECT_FALSE (p.presetManager.savePreset ("Mine"));
            EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
        }

        juce::MemoryBlock now;
        ASSERT_TRUE (file.loadFileAsData (now));
        EXPECT_EQ (now, old);
        EXPECT_EQ (childNames (home.user()), juce::StringArray ("Mine.json"));   // no temporary file left
        EXPECT_EQ (p.presetManager.getCurrentPresetName(), juce::String ("Other"));
    }
}

// NaN or infinity never reaches a parameter: that parameter keeps its value, the others apply.
// So does a string whose exponent JUCE's reader would overflow (this one wraps to 5).
TEST (PresetFaults, NonFiniteValuesAreSkipped)
{
    // "0.5e4294967296" is infinite, but its exponent wraps to 0 in JUCE's number reader.
    const char* values[] = { R"("nan")", R"("NaN")", R"("inf")", R"("-inf")", R"("Infinity")", "1e999", "-1e999", "1e39", R"("3.5e38000")",
                             R"("0.5e4294967297")", R"("0.5e4294967296")", R"("-0.5E+00000000004294967296")" };

    QuorvaneAudioProcessor p;
    for (auto* value : values)
    {
        SCOPED_TRACE (value);
        parameter (p, "mix").setValueNotifyingHost (0.3f);
        parameter (p, "swing").setValueNotifyingHost (0.1f);
        const auto mixBefore = parameter (p, "mix").getValue();

        const auto presetText = juce::String (R"({"parameters": {"mix": )") + value + R"(, "swing": 0.5}})";
        EXPECT_TRUE (p.presetManager.applyPresetJson (juce::JSON::parse (presetText)));
        EXPECT_EQ (parameter (p, "mix").getValue(), mixBefore);
        EXPECT_NEAR (parameter (p, "swing").getValue(), 0.5f, 1.0e-6f);
        EXPECT_TRUE (allRawValuesFinite (p));

        // The parameter state takes a parameter's value from any child naming it, whatever the
        // child's tag.
        for (auto* tag : { "PARAM", "Other" })
        {
            SCOPED_TRACE (tag);
            parameter (p, "swing").setValueNotifyingHost (0.1f);
            const juce::String unquoted = juce::String (value).unquoted();
            restore (p, blobAround (R"(<Parameters currentPreset="x"><)" + juce::String (tag) + R"( id="mix" value=")"
                                    + unquoted + R"("/><PARAM id="swing" value="0.5"/></Parameters>)"));
            EXPECT_EQ (parameter (p, "mix").getValue(), mixBefore);
            EXPECT_NEAR (parameter (p, "swing").getValue(), 0.5f, 1.0e-6f);
            EXPECT_TRUE (allRawValuesFinite (p));
        }
    }
}

// A parameter object that takes any value it is given (a switch) must not keep one outside
// 0...1: the host would be told it. The other kinds clamp on their own.
TEST (PresetFaults, ValuesOutsideZeroToOneAreHeldToIt)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    const auto file = home.home().getChildFile ("wide.json");
    file.replaceWithText (R"({"parameters": {"band0_euc_on": 2.0, "band1_enable": -1, "mix": 7, "swing": -3}})");

    ASSERT_TRUE (p.presetManager.loadPresetFromFile (file));
    EXPECT_EQ (parameter (p, "band0_euc_on").getValue(), 1.0f);
    EXPECT_EQ (parameter (p, "band1_enable").getValue(), 0.0f);
    EXPECT_EQ (parameter (p, "mix").getValue(), 1.0f);
    EXPECT_EQ (parameter (p, "swing").getValue(), 0.0f);
}

// JUCE's JSON reader adds an integer's digits up in 64 bits and an exponent's in 32, so a 19th
// or a 10th digit can wrap them to another number; after a '-' at the very end it reads on past
// the text. Such files are refused.
TEST (PresetFaults, NumbersTheJsonReaderMisreadsRefuseTheFile)
{
    const char* texts[] = {
        R"({"parameters": {"mix": 9223372036854775808, "swing": 0.5}})",   // wraps to the most negative int64
        R"({"parameters": {"mix": 0.5e4294967297, "swing": 0.5}})",       // the exponent wraps to 1
        R"({"parameters": {"mix": 0.5e4294967296, "swing": 0.5}})",       // the exponent wraps to 0
        R"({"parameters": {"mix": 0.5e-4294967296, "swing": 0.5}})",
        R"({"parameters": {"mix": 18446744073709551616, "swing": 0.5}})",   // wraps to 0
        R"({"parameters": {"mix": -18446744073709551616.5, "swing": 0.5}})",
        R"({"parameters": {"swing": 0.5, "mix": -)",
        R"({"parameters": {"swing": 0.5, "mix": - )",
    };

    ScopedHome home;
    QuorvaneAudioProcessor p;
    parameter (p, "mix").setValueNotifyingHost (0.3f);
    const auto before = Snapshot::of (p);
    const auto file = home.home().getChildFile ("numbers.json");

    for (auto* text : texts)
    {
        SCOPED_TRACE (text);
        file.replaceWithText (text);
        LogCapture log;
        EXPECT_FALSE (p.presetManager.loadPresetFromFile (file));
        EXPECT_EQ (log.lines(), juce::StringArray ("[PresetManager] Failed to parse preset file: " + file.getFullPathName()));
        EXPECT_TRUE (Snapshot::of (p) == before);
    }
}

// A file far larger than any preset is not read at all: here a preset whose text ends in a NUL
// the reader would stop at, padded past the limit with a hole that costs no disk.
TEST (PresetFaults, FilesFarLargerThanAPresetAreNotRead)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    parameter (p, "mix").setValueNotifyingHost (0.3f);
    const auto before = Snapshot::of (p);

    const auto file = home.home().getChildFile ("huge.json");
    ASSERT_TRUE (file.replaceWithText (R"({"parameters": {"mix": 0.9}})"));
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (quorvane::presets::maxPresetFileBytes));
        out.writeByte (0);
    }
    ASSERT_GT (file.getSize(), quorvane::presets::maxPresetFileBytes);

    LogCapture log;
    EXPECT_FALSE (p.presetManager.loadPresetFromFile (file));
    EXPECT_EQ (log.lines(), juce::StringArray ("[PresetManager] Failed to parse preset file: " + file.getFullPathName()));
    EXPECT_TRUE (Snapshot::of (p) == before);
}

// JUCE's readers recurse per level; a file nested this deep would overflow the stack.
TEST (PresetFaults, DeeplyNestedInputIsRefusedBeforeParsing)
{
    constexpr int depth = 100000;
    ScopedHome home;
    QuorvaneAudioProcessor p;
    parameter (p, "mix").setValueNotifyingHost (0.3f);
    p.tooltipsEnabled = true;
    const auto before = Snapshot::of (p);

    const auto deepJson = R"({"parameters": {"mix": 0.9, "deep": )" + juce::String::repeatedString ("[", depth)
                          + juce::String::repeatedString ("]", depth) + "}}";
    const auto file = home.home().getChildFile ("deep.json");
    file.replaceWithText (deepJson);
    home.user().getChildFile ("Deep.json").create();
    home.user().getChildFile ("Deep.json").replaceWithText (deepJson);

    {
        LogCapture log;
        EXPECT_FALSE (p.presetManager.loadPresetFromFile (file));
        EXPECT_EQ (log.lines(), juce::StringArray ("[PresetManager] Failed to parse preset file: " + file.getFullPathName()));
    }
    EXPECT_FALSE (p.presetManager.loadPreset ("Deep"));
    EXPECT_TRUE (Snapshot::of (p) == before);

    const auto deepXml = R"(<Parameters currentPreset="deep" tooltipsEnabled="0"><PARAM id="mix" value="0.9"/>)"
                         + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth)
                         + "</Parameters>";
    restore (p, blobAround (deepXml));
    EXPECT_TRUE (Snapshot::of (p) == before);
}

// The host may save and restore the state on its own thread while the page changes the preset
// name and the tooltip setting on the message thread. Run under ThreadSanitizer this shows any
// unprotected access; without it, a torn name would show as a crash or a name nobody set.
TEST (PresetFaults, StateThreadAndMessageThreadShareNameAndTooltips)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    constexpr int rounds = 300;

    juce::StringArray pageNames, hostNames;
    std::vector<juce::File> pageFiles;
    std::vector<juce::MemoryBlock> hostBlobs;
    for (int i = 0; i < 8; ++i)
    {
        pageNames.add ("Page preset " + juce::String (i));
        pageFiles.push_back (home.home().getChildFile (pageNames[i] + ".json"));
        pageFiles.back().replaceWithText ("{}");
        hostNames.add ("Host preset " + juce::String (i));
        hostBlobs.push_back (blobAround ("<Parameters currentPreset=\"" + hostNames[i] + "\" tooltipsEnabled=\""
                                         + juce::String (i % 2) + "\"/>"));
    }

    LogCapture quiet;
    std::atomic<bool> hostSawOnlyKnownNames { true };
    std::thread host ([&] {
        for (int i = 0; i < rounds; ++i)
        {
            restore (p, hostBlobs[(size_t) (i % 8)]);
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            const auto xml = juce::parseXML (xmlOf (saved));
            const auto name = xml != nullptr ? xml->getStringAttribute ("currentPreset") : juce::String();
            if (! pageNames.contains (name) && ! hostNames.contains (name))
                hostSawOnlyKnownNames = false;
        }
    });

    bool pageSawOnlyKnownNames = true;
    for (int i = 0; i < rounds; ++i)
    {
        p.presetManager.loadPresetFromFile (pageFiles[(size_t) (i % 8)]);
        p.tooltipsEnabled = (i % 3) == 0;
        const auto name = p.presetManager.getCurrentPresetName();
        pageSawOnlyKnownNames = pageSawOnlyKnownNames && (pageNames.contains (name) || hostNames.contains (name));
    }
    host.join();

    EXPECT_TRUE (hostSawOnlyKnownNames.load());
    EXPECT_TRUE (pageSawOnlyKnownNames);
}
