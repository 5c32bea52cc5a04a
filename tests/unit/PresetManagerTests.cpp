// The preset manager's operations on the preset folders: outcomes, current name, log lines,
// list order and stepping.
#include "PresetTestSupport.h"
#include "presets/PresetDocument.h"

using namespace presettest;

namespace
{
const juce::StringArray factoryListOrder {
    "Ambient Shimmer", "Bass Foundation", "Classic Sidechain", "Dubstep Pulse", "Euclidean Groove", "Half-Time Feel",
    "Hi-Hat Chop", "Init", "Phase Cascade", "Polymetric Machine", "Trance Gate 16th", "Triplet Bounce",
};

// Makes name the current preset name without touching a parameter: loading an empty document
// from a file of that name outside the preset folders.
void makeCurrent (VarnholtPresetManager& manager, const juce::File& home, const juce::String& name)
{
    // The file lies under home/names, outside the preset folders, so the preset list stays as it
    // was, and "{}" has no parameters member, so no value moves. create makes the names folder on
    // the first call, before the text is written.
    const auto file = home.getChildFile ("names").getChildFile (name + ".json");
    file.create();
    file.replaceWithText ("{}");
    // An ASSERT failing inside this void helper leaves only the helper; the caller runs on, but
    // the test is still marked failed.
    ASSERT_TRUE (manager.loadPresetFromFile (file));
    // The current name is the file name without its extension, so names/Old.json makes the current
    // preset "Old".
    ASSERT_EQ (manager.getCurrentPresetName(), name);
}

void writeUserFile (const ScopedHome& home, const juce::String& name, const juce::String& content)
{
    // create makes the User folder when it is missing. The write result goes unchecked here, so a
    // failed write shows up only in the later expectations.
    const auto file = home.user().getChildFile (name + ".json");
    file.create();
    file.replaceWithText (content);
}

// Five ways a User file can be listed, since its name ends in .json, and still fail to load.
enum class Unloadable { malformedJson, binaryBytes, overSizeLimit, danglingLink, notAnObject };

// A User file of that name which the list shows but loadPreset cannot load.
void putUnloadableUserFile (const ScopedHome& home, const juce::String& name, Unloadable kind)
{
    // A valid preset; every kind except binaryBytes and danglingLink breaks a copy of it.
    const juce::String preset = R"({"parameters": {"mix": 0.5}})";
    const auto file = home.user().getChildFile (name + ".json");
    // The User folder must exist before the file write or the symbolic link below can succeed.
    ASSERT_TRUE (home.user().createDirectory());
    switch (kind)
    {
        case Unloadable::malformedJson:
            // Dropping the last character removes the closing brace, so the text no longer parses.
            ASSERT_TRUE (file.replaceWithText (preset.dropLastCharacters (1)));
            break;
        case Unloadable::binaryBytes:
        {
            const unsigned char bytes[] = { 0x7b, 0x00, 0xff, 0xfe, 0x80, 0x22, 0xc3, 0x7d };
            // replaceWithData writes the bytes as they are, with no text encoding applied.
            ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes)));
            break;
        }
        case Unloadable::overSizeLimit:
        {
            // The reader would stop at the NUL that ends the hole and load the preset before it.
            ASSERT_TRUE (file.replaceWithText (preset));
            // A FileOutputStream opened on an existing file starts at its end. Moving to
            // maxPresetFileBytes and writing one byte leaves a gap and makes the size
            // maxPresetFileBytes + 1.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (out.setPosition (quorvane::presets::maxPresetFileBytes));
            out.writeByte (0);
            out.flush();
            // The size check is what makes the file unloadable, so the test stops here if the gap
            // was not written.
            ASSERT_GT (file.getSize(), quorvane::presets::maxPresetFileBytes);
            break;
        }
        case Unloadable::danglingLink:
        {
            // The link is made at file and points at target, which is never created. The check
            // below proves the link leads nowhere.
            const auto target = home.home().getChildFile ("moved away.json");
            ASSERT_TRUE (target.createSymbolicLink (file, true));
            ASSERT_FALSE (target.exists());
            break;
        }
        case Unloadable::notAnObject:
            // Brackets turn the preset into a valid JSON array holding it, so parsing succeeds but
            // the top level is not an object.
            ASSERT_TRUE (file.replaceWithText ("[" + preset + "]"));
            break;
    }
}

// Presses next (direction 1) or previous (-1) once per entry as the page does: select, then load
// what was named. Each press must leave everything as it was, name another preset than the
// current one, and that preset must load; together the presses must reach every loadable entry.
::testing::AssertionResult stepsPassOver (QuorvaneAudioProcessor& p, int direction, const juce::StringArray& unloadable)
{
    auto& manager = p.presetManager;
    // The list is read once, so pressing list.size() times wraps at least once over the loadable
    // entries. reached keeps each name once.
    const auto list = manager.getPresetList();
    juce::StringArray reached;
    for (int press = 1; press <= list.size(); ++press)
    {
        // The snapshot is taken before selecting, because selecting only names a preset and must
        // not load it.
        const auto before = Snapshot::of (p);
        const auto name = direction > 0 ? manager.selectNextPreset() : manager.selectPreviousPreset();
        // The message is built only when a check fails, and it names the press number and both
        // preset names.
        const auto failure = [&] { return ::testing::AssertionFailure() << "press " << press << " from " << before.presetName.quoted() << " names " << name.quoted(); };
        if (! (Snapshot::of (p) == before))
            return failure() << " and changed the state";
        if (unloadable.contains (name))
            return failure() << ", which cannot load";
        if (name == before.presetName)
            return failure() << ", the current preset";
        // A successful load makes name the current preset, so the next press steps on from it.
        if (! manager.loadPreset (name))
            return failure() << ", which does not load";
        reached.addIfNotAlreadyThere (name);
    }

    // The expected set is the list minus the unloadable names.
    auto loadable = list;
    for (const auto& name : unloadable)
        loadable.removeString (name);
    // Sorting ignoring case matches the list's own order, so the array comparison below checks
    // content, not press order.
    reached.sort (true);
    if (reached != loadable)
        return ::testing::AssertionFailure() << "reached " << reached.joinIntoString (" | ");
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (PresetManager, OperationsTheirResultsCurrentNameAndLogLines)
{
    using Action = std::function<bool (VarnholtPresetManager&, const juce::File& home)>;
    // Each factory captures the name pointer by value and returns an action the loop runs later
    // against a fresh manager.
    const auto save = [] (const char* name) -> Action { return [=] (auto& m, auto&) { return m.savePreset (name); }; };
    const auto load = [] (const char* name) -> Action { return [=] (auto& m, auto&) { return m.loadPreset (name); }; };
    const auto remove = [] (const char* name) -> Action { return [=] (auto& m, auto&) { return m.deletePreset (name); }; };
    const auto loadFile = [] (const char* path) -> Action {
        // An empty path maps to the default juce::File, whose path is empty, so its log line ends
        // right after "File not found: ".
        return [=] (auto& m, const juce::File& home) { return m.loadPresetFromFile (path[0] == 0 ? juce::File() : home.getChildFile (path)); };
    };
    // -1 lies outside the normalised range 0 to 1, so it cannot clash with a real expected value.
    constexpr float unchanged = -1.0f;   // mix is set to 0.3 before every action

    struct Case
    {
        const char* description;
        std::vector<std::pair<const char*, const char*>> userFiles;
        // "Default" means the name the processor starts with; any other name is made current
        // through makeCurrent first.
        const char* currentBefore;
        Action action;
        bool result;
        const char* currentAfter;
        std::vector<const char*> log;   // "$HOME" stands for the home folder
        float mixAfter;
    };

    // The expectations include these: "Default" has no file, so loading it logs "not found";
    // deleting the current User preset resets the name to "Default"; deleting "mine" while "Mine"
    // is current keeps "Mine"; failed parses of User files log nothing.
    const Case cases[] = {
        { "save a new user preset", {}, "Default", save ("My Beat"), true, "My Beat", { "[PresetManager] Preset saved: My Beat" }, unchanged },
        { "save over a user preset", { { "My Beat", "{}" } }, "Default", save ("My Beat"), true, "My Beat", { "[PresetManager] Preset saved: My Beat" }, unchanged },
        { "save under a factory name", {}, "Default", save ("Init"), false, "Default", { "[PresetManager] Cannot overwrite factory preset: Init" }, unchanged },
        { "save without a name", {}, "Default", save (""), false, "Default", {}, unchanged },
        { "load a factory preset", {}, "Default", load ("Classic Sidechain"), true, "Classic Sidechain", { "[PresetManager] Preset loaded: Classic Sidechain" }, 1.0f },
        { "load a user preset", { { "Soft", R"({"parameters": {"mix": 0.25}})" } }, "Default", load ("Soft"), true, "Soft", { "[PresetManager] Preset loaded: Soft" }, 0.25f },
        { "the factory file wins over a user file of its name", { { "Init", R"({"parameters": {"mix": 0.25}})" } }, "Default", load ("Init"), true, "Init", { "[PresetManager] Preset loaded: Init" }, 1.0f },
        { "load an empty document", { { "Empty", "{}" } }, "Default", load ("Empty"), true, "Empty", { "[PresetManager] Preset loaded: Empty" }, unchanged },
        { "load a name without a file", {}, "Default", load ("Default"), false, "Default", { "[PresetManager] Preset not found: Default" }, unchanged },
        { "load a file that is not JSON", { { "Broken", "not json" } }, "Old", load ("Broken"), false, "Old", {}, unchanged },
        { "load a file holding an array", { { "List", "[1, 2]" } }, "Old", load ("List"), false, "Old", {}, unchanged },
        { "load without a name", {}, "Old", load (""), false, "Old", {}, unchanged },
        { "load from a file elsewhere", {}, "Default", loadFile ("elsewhere/My Sound.json"), true, "My Sound", { "[PresetManager] Preset loaded from file: $HOME/elsewhere/My Sound.json" }, 0.5f },
        { "load from a missing file", {}, "Old", loadFile ("elsewhere/missing.json"), false, "Old", { "[PresetManager] File not found: $HOME/elsewhere/missing.json" }, unchanged },
        { "load from a folder", {}, "Old", loadFile ("elsewhere"), false, "Old", { "[PresetManager] File not found: $HOME/elsewhere" }, unchanged },
        { "load from no file at all", {}, "Old", loadFile (""), false, "Old", { "[PresetManager] File not found: " }, unchanged },
        { "load from a file that is no document", {}, "Old", loadFile ("elsewhere/list.json"), false, "Old", { "[PresetManager] Failed to parse preset file: $HOME/elsewhere/list.json" }, unchanged },
        { "load from an empty file", {}, "Old", loadFile ("elsewhere/empty.txt"), false, "Old", { "[PresetManager] Failed to parse preset file: $HOME/elsewhere/empty.txt" }, unchanged },
        { "delete a factory preset", {}, "Init", remove ("Init"), false, "Init", { "[PresetManager] Cannot delete factory preset: Init" }, unchanged },
        { "delete the current user preset", { { "Mine", "{}" } }, "Mine", remove ("Mine"), true, "Default", {}, unchanged },
        { "delete a preset named like the current one but for case", { { "mine", "{}" } }, "Mine", remove ("mine"), true, "Mine", {}, unchanged },
        { "delete another user preset", { { "Mine", "{}" } }, "Other", remove ("Mine"), true, "Other", {}, unchanged },
        { "delete a name without a user file", {}, "Old", remove ("Nothing"), false, "Old", {}, unchanged },
        { "delete without a name", {}, "Old", remove (""), false, "Old", {}, unchanged },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        ScopedHome home;
        QuorvaneAudioProcessor p;
        auto& manager = p.presetManager;

        for (const auto& [name, content] : c.userFiles)
            writeUserFile (home, name, content);
        // My Sound.json holds mix 0.5, list.json holds an array, and empty.txt has zero bytes.
        // Creating My Sound first makes the elsewhere folder that the other two writes need.
        const auto elsewhere = home.home().getChildFile ("elsewhere");
        elsewhere.getChildFile ("My Sound.json").create();
        elsewhere.getChildFile ("My Sound.json").replaceWithText (R"({"parameters": {"mix": 0.5}})");
        elsewhere.getChildFile ("list.json").replaceWithText ("[]");
        elsewhere.getChildFile ("empty.txt").create();
        // This runs before the LogCapture exists, so the "loaded from file" line written by
        // makeCurrent is not among the expected lines.
        if (juce::String (c.currentBefore) != "Default")
            makeCurrent (manager, home.home(), c.currentBefore);
        parameter (p, "mix").setValueNotifyingHost (0.3f);
        // The value is read back rather than taken as the literal 0.3, so the "unchanged" check
        // compares against what the parameter really holds.
        const auto mixBefore = parameter (p, "mix").getValue();

        LogCapture log;
        EXPECT_EQ (c.action (manager, home.home()), c.result);
        EXPECT_EQ (manager.getCurrentPresetName(), juce::String (c.currentAfter));

        juce::StringArray expectedLog;
        for (auto* line : c.log)
            expectedLog.add (juce::String (line).replace ("$HOME", home.home().getFullPathName()));
        EXPECT_EQ (log.lines(), expectedLog);

        EXPECT_FLOAT_EQ (parameter (p, "mix").getValue(), c.mixAfter == unchanged ? mixBefore : c.mixAfter);
    }
}

TEST (PresetManager, SavedFileIsTheCurrentDocumentOnOneLine)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    // Two values are moved off their defaults so their written form can be checked in the saved
    // text.
    parameter (p, "swing").setValueNotifyingHost (0.5f);
    parameter (p, "step_b2_s7").setValueNotifyingHost (0.25f);

    // A non-ASCII name with an ampersand must come through as the file name unchanged, since the
    // file is looked up by that same name.
    const juce::String name (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e & Co"));   // "Grüße & Co"
    ASSERT_TRUE (p.presetManager.savePreset (name));
    const auto content = home.user().getChildFile (name + ".json").loadFileAsString();

    // containsAnyOf checks each character, so neither a carriage return nor a line feed may
    // appear.
    EXPECT_FALSE (content.containsAnyOf ("\r\n"));
    // The expected prefix fixes the member order, parameters first with mix first inside it, and
    // the exact digits written for the default values.
    EXPECT_TRUE (content.startsWith (R"({"parameters": {"mix": 1.0, "steps": 0.466666668653488, "rate": 0.444444447755814, "swing": 0.5,)"));
    EXPECT_TRUE (content.contains (R"("step_b2_s7": 0.25,)"));
    // The document ends with version and then plugin, both after the parameters object.
    EXPECT_TRUE (content.endsWith (R"(}, "version": "1.0.0", "plugin": "Quorvane"})"));

    // Loading it into a fresh instance gives the same values.
    QuorvaneAudioProcessor other;
    ASSERT_TRUE (other.presetManager.loadPreset (name));
    // The parameters are compared by index, which relies on both instances having the same order.
    // EXPECT_EQ is exact, so the written digits must read back to the same floats.
    for (int i = 0; i < p.getParameters().size(); ++i)
        EXPECT_EQ (other.getParameters()[i]->getValue(), p.getParameters()[i]->getValue()) << i;
}

TEST (PresetManager, SaveCreatesTheUserFolderOnlyWhenNeeded)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    // A refused save must not leave an empty User folder behind.
    EXPECT_FALSE (p.presetManager.savePreset ("Init"));
    EXPECT_FALSE (home.user().exists());
    EXPECT_TRUE (p.presetManager.savePreset ("First"));
    EXPECT_TRUE (home.user().getChildFile ("First.json").existsAsFile());
}

// How document members turn into parameter values, and which documents are refused.
TEST (PresetManager, ApplyingDocuments)
{
    struct Case
    {
        const char* document;
        bool result;
        float mix;   // normalised mix afterwards; the mix before is 0.3
        float swing; // normalised swing afterwards; the swing before is 0.1
    };
    // What the rows show: null, arrays and objects give 0; true gives 1; the string "0.5" gives
    // 0.5; 1.5 and -3 are clamped to 1 and 0. Unknown members, plugin and version are ignored. A
    // parameters member that is not an object changes nothing yet still returns true. Only a top
    // level that is not an object returns false.
    const Case cases[] = {
        { R"({"parameters": {"mix": null}})", true, 0.0f, 0.1f },
        { R"({"parameters": {"mix": "0.5"}})", true, 0.5f, 0.1f },
        { R"({"parameters": {"mix": true}})", true, 1.0f, 0.1f },
        { R"({"parameters": {"mix": false}})", true, 0.0f, 0.1f },
        { R"({"parameters": {"mix": [0.7]}})", true, 0.0f, 0.1f },
        { R"({"parameters": {"mix": {"a": 1}}})", true, 0.0f, 0.1f },
        { R"({"parameters": {"mix": 1.5}})", true, 1.0f, 0.1f },
        { R"({"parameters": {"mix": -3}})", true, 0.0f, 0.1f },
        { R"({"parameters": {"unknown": 1, "swing": 0.5}})", true, 0.3f, 0.5f },
        { R"({"plugin": "Someone Else", "version": "9", "parameters": {"swing": 0.75, "mix": 0.2}})", true, 0.2f, 0.75f },
        { R"({"parameters": 5})", true, 0.3f, 0.1f },
        { R"({"parameters": [0.5, 0.5]})", true, 0.3f, 0.1f },
        { R"({})", true, 0.3f, 0.1f },
        { R"([])", false, 0.3f, 0.1f },
        { R"([{"parameters": {"mix": 0.5}}])", false, 0.3f, 0.1f },
        { R"(3)", false, 0.3f, 0.1f },
        { R"("text")", false, 0.3f, 0.1f },
        { "", false, 0.3f, 0.1f },
        { R"({"parameters": {"mix": 0.5})", false, 0.3f, 0.1f },
    };

    // One processor serves every case, so both values are reset before each case below.
    QuorvaneAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.document);
        parameter (p, "mix").setValueNotifyingHost (0.3f);
        parameter (p, "swing").setValueNotifyingHost (0.1f);

        // juce::JSON::parse returns a void var for "" and for the unclosed text, and applying it
        // must then return false.
        EXPECT_EQ (p.presetManager.applyPresetJson (juce::JSON::parse (c.document)), c.result);
        // The tolerance allows for the parameter not holding a literal such as 0.2 exactly.
        EXPECT_NEAR (parameter (p, "mix").getValue(), c.mix, 1.0e-6f);
        EXPECT_NEAR (parameter (p, "swing").getValue(), c.swing, 1.0e-6f);
    }
}

TEST (PresetManager, ListAfterInstallIsTheFactorySetIgnoringCase)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    // A fresh ScopedHome has the factory files installed and no User files.
    EXPECT_EQ (p.presetManager.getPresetList(), factoryListOrder);
}

TEST (PresetManager, ListMergesUserFilesOnceAndSortsIgnoringCase)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    // ".json" is stored as ".json.json" and lists as ".json"; "Init" repeats a factory name and
    // must appear once.
    for (auto* name : { "aardvark", "Zulu", "Init", "mid Point", "a.b", ".json" })
        writeUserFile (home, name, "{}");
    // A file not ending in .json, a folder named like a preset, and a file in a subfolder are all
    // left out.
    home.user().getChildFile ("notes.txt").replaceWithText ("{}");
    home.user().getChildFile ("Folder.json").createDirectory();
    home.user().getChildFile ("deeper/Hidden Away.json").create();

    juce::StringArray expected (factoryListOrder);
    // "Init" is not added again, because the User copy merges with the factory one.
    expected.addArray (juce::StringArray { "aardvark", "Zulu", "mid Point", "a.b", ".json" });
    expected.sort (true);
    ASSERT_TRUE (expected.contains ("Init"));

    const auto list = p.presetManager.getPresetList();
    EXPECT_EQ (list, expected);
    // Ignoring case, '.' sorts before letters, so ".json" comes before "a.b", which comes before
    // "aardvark"; "Zulu" comes last.
    EXPECT_EQ (list[0], juce::String (".json"));
    EXPECT_EQ (list[1], juce::String ("a.b"));
    EXPECT_EQ (list[2], juce::String ("aardvark"));
    EXPECT_EQ (list[list.size() - 1], juce::String ("Zulu"));
}

TEST (PresetManager, NamesDifferingOnlyInCaseAreBothListed)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    writeUserFile (home, "init", "{}");

    const auto list = p.presetManager.getPresetList();
    // 12 factory names plus "init" make 13, because names that differ only in case are not merged.
    EXPECT_EQ (list.size(), 13);
    EXPECT_TRUE (list.contains ("init"));
    EXPECT_TRUE (list.contains ("Init"));
}

TEST (PresetManager, NextAndPreviousWrapAroundAndChangeNothing)
{
    struct Case
    {
        const char* current;
        const char* next;
        const char* previous;
    };
    // A current name not in the list, such as "Default" or "init" (no User file here), gives the
    // first entry in both directions. The ends wrap, and "Init" at index 7 steps to indices 8 and
    // 6.
    const Case cases[] = {
        { "Default", "Ambient Shimmer", "Ambient Shimmer" },
        { "Triplet Bounce", "Ambient Shimmer", "Trance Gate 16th" },
        { "Ambient Shimmer", "Bass Foundation", "Triplet Bounce" },
        { "Init", "Phase Cascade", "Hi-Hat Chop" },
        { "init", "Ambient Shimmer", "Ambient Shimmer" },
    };

    ScopedHome home;
    QuorvaneAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        if (juce::String (c.current) != "Default")
            makeCurrent (p.presetManager, home.home(), c.current);
        EXPECT_EQ (p.presetManager.selectNextPreset(), juce::String (c.next));
        EXPECT_EQ (p.presetManager.selectPreviousPreset(), juce::String (c.previous));
        // Selecting only names a preset, so the current name stays as it was.
        EXPECT_EQ (p.presetManager.getCurrentPresetName(), juce::String (c.current));
    }
}

// A file in the User folder that cannot be loaded stays listed, but stepping passes over it:
// named, its load would fail, the current name would stay, and every later press would name it
// again.
TEST (PresetManager, NextAndPreviousPassOverFilesThatCannotLoad)
{
    struct Case
    {
        const char* description;
        std::vector<std::pair<const char*, Unloadable>> userFiles;
        const char* start;
    };
    const Case cases[] = {
        { "malformed JSON", { { "Cracked", Unloadable::malformedJson } }, "Init" },
        { "binary bytes", { { "Garbled", Unloadable::binaryBytes } }, "Init" },
        { "a file over the size limit", { { "Huge", Unloadable::overSizeLimit } }, "Init" },
        { "a link to nothing", { { "Gone", Unloadable::danglingLink } }, "Init" },
        { "JSON that is not an object", { { "List", Unloadable::notAnObject } }, "Init" },
        { "one of each in a row at the head of the list, from a name not in it",
          { { "Aa 1", Unloadable::malformedJson }, { "Aa 2", Unloadable::binaryBytes }, { "Aa 3", Unloadable::overSizeLimit }, { "Aa 4", Unloadable::danglingLink }, { "Aa 5", Unloadable::notAnObject } },
          "Default" },
        // The Factory file of a name is the one loaded, so a broken User file under it is no reason to pass over it.
        { "a broken User file under a factory name", { { "Init", Unloadable::malformedJson }, { "Cracked", Unloadable::malformedJson } }, "Init" },
    };

    for (const auto& c : cases)
    {
        for (const int direction : { 1, -1 })
        {
            SCOPED_TRACE (juce::String (c.description) + (direction > 0 ? ", next" : ", previous"));
            ScopedHome home;
            QuorvaneAudioProcessor p;
            auto& manager = p.presetManager;

            juce::StringArray unloadable;
            for (const auto& [name, kind] : c.userFiles)
            {
                putUnloadableUserFile (home, name, kind);
                // A broken User file under a factory name is not counted as unloadable, because
                // the factory file is the one loaded.
                if (! manager.isFactoryPreset (name))
                    unloadable.add (name);
            }
            const auto list = manager.getPresetList();
            for (const auto& name : unloadable)
            {
                ASSERT_TRUE (list.contains (name)) << name;
                // Each counted file must really fail to load, or the stepping check would prove
                // nothing.
                ASSERT_FALSE (manager.loadPreset (name)) << name;
            }

            // For "Default" this loads names/Default.json, which makes "Default" current while it
            // stays off the list.
            makeCurrent (manager, home.home(), c.start);
            EXPECT_EQ (list.contains (c.start), juce::String (c.start) != "Default");
            EXPECT_TRUE (stepsPassOver (p, direction, unloadable));
        }
    }

    // Nothing in the list loads: both directions name the current preset, listed or not.
    ScopedHome home;
    QuorvaneAudioProcessor p;
    auto& manager = p.presetManager;
    // With the factory folder gone, only the five broken User files remain in the list.
    ASSERT_TRUE (home.factory().deleteRecursively());
    for (const auto& [name, kind] : std::initializer_list<std::pair<const char*, Unloadable>> {
             { "Cracked", Unloadable::malformedJson }, { "Garbled", Unloadable::binaryBytes }, { "Huge", Unloadable::overSizeLimit }, { "Gone", Unloadable::danglingLink }, { "List", Unloadable::notAnObject } })
        putUnloadableUserFile (home, name, kind);
    ASSERT_EQ (manager.getPresetList(), (juce::StringArray { "Cracked", "Garbled", "Gone", "Huge", "List" }));

    // One name is off the list and the other is listed but unloadable; both must come back
    // unchanged from either direction.
    for (const auto* current : { "Default", "Garbled" })
    {
        SCOPED_TRACE (current);
        makeCurrent (manager, home.home(), current);
        const auto before = Snapshot::of (p);
        EXPECT_EQ (manager.selectNextPreset(), juce::String (current));
        EXPECT_EQ (manager.selectPreviousPreset(), juce::String (current));
        EXPECT_TRUE (Snapshot::of (p) == before);
    }
}

TEST (PresetManager, WithoutAPresetsFolderTheListIsEmpty)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    // With no presets folder, stepping has nothing to name, so it returns the current name,
    // "Default", and no factory file exists.
    ASSERT_TRUE (home.presets().deleteRecursively());

    EXPECT_TRUE (p.presetManager.getPresetList().isEmpty());
    EXPECT_EQ (p.presetManager.selectNextPreset(), juce::String ("Default"));
    EXPECT_EQ (p.presetManager.selectPreviousPreset(), juce::String ("Default"));
    EXPECT_FALSE (p.presetManager.isFactoryPreset ("Init"));
}

TEST (PresetManager, FactoryPresetTestLooksForTheFile)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    auto& m = p.presetManager;
    EXPECT_TRUE (m.isFactoryPreset ("Init"));
    EXPECT_TRUE (m.isFactoryPreset ("Hi-Hat Chop"));
    EXPECT_FALSE (m.isFactoryPreset ("init"));   // this file system compares case
    // Neither an empty name nor "Default" has a factory file.
    EXPECT_FALSE (m.isFactoryPreset (""));
    EXPECT_FALSE (m.isFactoryPreset ("Default"));

    writeUserFile (home, "Mine", "{}");
    // A file in the User folder does not count as a factory preset.
    EXPECT_FALSE (m.isFactoryPreset ("Mine"));

    home.factory().getChildFile ("Init.json").deleteFile();
    EXPECT_FALSE (m.isFactoryPreset ("Init"));
    // With the factory file gone, the name passes the factory check, so the save goes ahead.
    EXPECT_TRUE (m.savePreset ("Init"));   // no longer protected
}

// Nothing in the plug-in sets the custom-state hooks; when something does, presets and the
// host's state carry the value beside the parameters.
TEST (PresetManager, CustomStateHooksTravelInPresetsAndState)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    auto& manager = p.presetManager;

    // Without hooks, neither the document nor the state XML gets a custom-state entry.
    EXPECT_FALSE (manager.createPresetJson().getDynamicObject()->hasProperty ("customState"));
    EXPECT_EQ (manager.createStateXml()->getChildByName ("CustomState"), nullptr);

    juce::var received;
    manager.getCustomState = [] { return juce::JSON::parse (R"({"colour": "teal"})"); };
    manager.setCustomState = [&received] (const juce::var& v) { received = v; };

    const auto document = manager.createPresetJson();
    const auto& members = document.getDynamicObject()->getProperties();
    // With the hooks set there are 4 members, and the custom state comes right after the
    // parameters.
    ASSERT_EQ (members.size(), 4);
    EXPECT_EQ (members.getName (0).toString(), juce::String ("parameters"));
    EXPECT_EQ (members.getName (1).toString(), juce::String ("customState"));

    ASSERT_TRUE (manager.savePreset ("Coloured"));
    ASSERT_TRUE (manager.loadPreset ("Coloured"));
    // The round trip through a saved file hands the hook the same object that getCustomState gave.
    EXPECT_EQ (received["colour"].toString(), juce::String ("teal"));

    // received is cleared so that only the state restore below can set it again.
    received = juce::var();
    juce::MemoryBlock state;
    p.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (received["colour"].toString(), juce::String ("teal"));

    // Saved twice, the state still holds one custom-state element.
    p.getStateInformation (state);
    // Without a second CustomState element, getNextElementWithTagName returns nullptr.
    EXPECT_EQ (juce::parseXML (xmlOf (state))->getChildByName ("CustomState")->getNextElementWithTagName ("CustomState"), nullptr);

    // Data holding a number JUCE's reader would wrap around (to 0.5 here) never reaches the hook.
    auto xml = juce::parseXML (xmlOf (state));
    xml->getChildByName ("CustomState")->setAttribute ("data", R"({"colour": 0.5e4294967296})");
    // "untouched" is a marker: if the hook ran, received would change.
    received = juce::var ("untouched");
    restore (p, blobAround (xml->toString()));
    EXPECT_EQ (received.toString(), juce::String ("untouched"));
}
