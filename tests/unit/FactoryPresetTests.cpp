// The factory set: what the installer writes, when it writes it, what it leaves alone, and
// what each preset holds.
#include "PresetTestSupport.h"
#include "ProcessorTestAccess.h"
#include "presets/FactoryPresets.h"

#include <regex>

using namespace presettest;

namespace
{
// Compared with childNames as one array, so both the twelve preset documents plus the marker and
// their order must match.
const juce::StringArray expectedFactoryFiles {
    ".version", "Ambient Shimmer.json", "Bass Foundation.json", "Classic Sidechain.json", "Dubstep Pulse.json",
    "Euclidean Groove.json", "Half-Time Feel.json", "Hi-Hat Chop.json", "Init.json", "Phase Cascade.json",
    "Polymetric Machine.json", "Trance Gate 16th.json", "Triplet Bounce.json",
};

// Maps each file directly in the folder, without subfolders, to its bytes, so two calls taken
// before and after an action compare the folder byte for byte.
std::map<juce::String, juce::MemoryBlock> readAll (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        contents[f.getFileName()] = bytes;
    }
    return contents;
}

juce::String text (const juce::MemoryBlock& bytes) { return bytes.toString(); }

// Counts exact matches of one line, for cases where the log may hold other lines and only the
// install line matters.
int countOf (const juce::StringArray& lines, const juce::String& line)
{
    int n = 0;
    for (const auto& l : lines)
        n += (l == line) ? 1 : 0;
    return n;
}

// Logged once for each install attempt. The tests below expect it even when the folder is
// unwritable or the writes fail.
const juce::String installedLine = "[Quorvane] Factory presets initialized: 12";
} // namespace

// Constructing the processor is enough to install the set into the scoped home; the user folder is
// left uncreated.
TEST (FactoryInstall, FirstInstanceWritesTwelveFilesAndTheMarker)
{
    ScopedHome home;
    LogCapture log;
    QuorvaneAudioProcessor p;

    EXPECT_EQ (childNames (home.factory()), expectedFactoryFiles);
    EXPECT_FALSE (home.user().exists());

    juce::MemoryBlock marker;
    ASSERT_TRUE (home.factory().getChildFile (".version").loadFileAsData (marker));
    // The marker is the version text with a CR LF line end, exactly 8 bytes.
    EXPECT_EQ (marker, juce::MemoryBlock ("1.16.0\r\n", 8));

    EXPECT_EQ (log.lines(), juce::StringArray (installedLine));
    // After installing, Init is applied, yet the reported name is "Default" and the program index
    // is 0.
    EXPECT_TRUE (allAtDefaults (p));   // Init gives every parameter its default
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), juce::String ("Default"));
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (FactoryInstall, EachFileIsOneLineInTheDocumentShape)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;

    // Collected in getParameters order, which is the layout order each document's members are
    // checked against by index.
    juce::StringArray ids;
    for (auto* param : p.getParameters())
        ids.add (dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID());

    // A number is the float widened to double with up to 15 decimals and no trailing zeros;
    // whole values keep one decimal.
    const std::regex number (R"(^(0\.0|1\.0|0\.[0-9]{0,14}[1-9])$)");

    // The pattern admits only 0.0, 1.0 or "0." followed by up to 15 digits ending in a non-zero
    // digit, so every stored value is normalised into 0 to 1.
    for (const auto& name : factoryPresetNames)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (home.factory().getChildFile (name + ".json").loadFileAsData (bytes));
        const auto content = text (bytes);

        EXPECT_NE ((unsigned char) bytes[0], 0xef);   // no byte-order mark
        // Neither CR nor LF may appear anywhere, so each document is a single line with no line
        // end at all.
        EXPECT_FALSE (content.containsAnyOf ("\r\n"));
        EXPECT_TRUE (content.startsWith ("{\"parameters\": {\"mix\": "));
        EXPECT_TRUE (content.endsWith ("}, \"version\": \"1.0.0\", \"plugin\": \"Quorvane\", \"factory\": true}"));

        // The members of "parameters", in layout order, each `"id": number`.
        const auto inner = content.fromFirstOccurrenceOf ("{\"parameters\": {", false, false)
                               .upToFirstOccurrenceOf ("}", false, false);
        // Splitting on commas holds because the members are plain id and number pairs. The inner
        // text stops at the first '}', which closes "parameters" since it holds no nested object.
        juce::StringArray members;
        members.addTokens (inner, ",", "");
        // Every document must hold all 175 parameters, one member each.
        ASSERT_EQ (members.size(), 175);
        for (int i = 0; i < members.size(); ++i)
        {
            const auto member = i == 0 ? members[i] : members[i].substring (1);   // the blank after a comma
            EXPECT_TRUE (member.startsWith ("\"" + ids[i] + "\": ")) << member;
            const auto value = member.fromFirstOccurrenceOf (": ", false, false);
            EXPECT_TRUE (std::regex_match (value.toStdString(), number)) << member;
        }
    }

    // Values whose text the document format pins down: floats widened, not rounded.
    const auto init = home.factory().getChildFile ("Init.json").loadFileAsString();
    // Init's steps is 14/30 as a float, which widens to 0.466666668653488 rather than
    // 0.466666666666667; rate is 4/9 likewise. This shows the text is the float widened, not a
    // decimal rounding.
    EXPECT_TRUE (init.startsWith (R"({"parameters": {"mix": 1.0, "steps": 0.466666668653488, "rate": 0.444444447755814,)"));
}

// Every value of every installed file against the preset table of the fixture, given in the
// parameters' own units.
TEST (FactoryInstall, FilesHoldTheFactoryPresetValues)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;

    // The fixture mostly gives plain units. check converts those through the parameter's own
    // convertTo0to1 unless they are given already normalised, and the 1e-6 tolerance absorbs
    // float-to-double widening.
    const auto fixture = juce::JSON::parse (juce::File (QUORVANE_FIXTURES_DIR "/presets/factory-presets.json"));
    const auto presets = fixture["presets"];
    ASSERT_EQ (presets.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        const auto& expected = presets[i];
        const auto name = expected["name"].toString();
        SCOPED_TRACE (name);
        ASSERT_EQ (name, factoryPresetNames[i]);

        const auto document = juce::JSON::parse (home.factory().getChildFile (name + ".json"));
        const auto values = document["parameters"];
        ASSERT_TRUE (values.isObject());
        EXPECT_EQ (values.getDynamicObject()->getProperties().size(), 175);

        const auto check = [&] (const juce::String& id, double plain, bool givenNormalised) {
            auto& param = parameter (p, id);
            const auto want = givenNormalised ? plain : (double) param.convertTo0to1 ((float) plain);
            EXPECT_NEAR ((double) values[juce::Identifier (id)], want, 1.0e-6) << id;
        };

        check ("mix", expected["mix"], true);
        check ("steps", expected["steps"], false);
        check ("rate", expected["rate"], false);
        check ("swing", expected["swing"], true);
        check ("attack", expected["attack"], false);
        check ("release", expected["release"], false);
        check ("crossover_1", expected["crossovers"][0], false);
        check ("crossover_2", expected["crossovers"][1], false);
        check ("crossover_3", expected["crossovers"][2], false);
        // The frequency limits are not in the fixture; every preset stores 20 Hz and 20000 Hz.
        check ("freq_low", 20.0, false);
        check ("freq_high", 20000.0, false);

        for (int b = 0; b < 4; ++b)
        {
            const auto& band = expected["bands"][b];
            const auto prefix = "band" + juce::String (b) + "_";
            check (prefix + "enable", (bool) band["enable"] ? 1.0 : 0.0, true);
            check (prefix + "euc_on", (bool) band["euclidean"] ? 1.0 : 0.0, true);
            check (prefix + "euc_steps", band["eucSteps"], false);
            check (prefix + "euc_pulses", band["eucPulses"], false);
            check (prefix + "euc_offset", band["eucOffset"], false);
            check (prefix + "depth", band["depth"], true);
            check (prefix + "rate", band["rate"], false);
            check (prefix + "phase_offset", band["phaseOffset"], false);
            check (prefix + "steps", band["steps"], false);

            // A preset names its level list per band by key into the fixture's shared "lists", and
            // each list must hold one level for each of the 32 steps.
            const auto& levels = fixture["lists"][juce::Identifier (expected["levels"][b].toString())];
            ASSERT_EQ (levels.size(), 32);
            for (int s = 0; s < 32; ++s)
                check ("step_b" + juce::String (b) + "_s" + juce::String (s), levels[s], true);
        }
    }
}

TEST (FactoryInstall, ReadBackValuesOfConvertedSettings)
{
    QuorvaneAudioProcessor p;
    // The applied settings are read back as exact fractions of the normalised range: band 0 rate 3
    // reads 3/10 and steps 8 reads 6/30.
    QuorvaneProcessorTestAccess::applyFactoryPreset (p, 3);   // Dubstep Pulse: band 0 rate 3, 8 steps
    EXPECT_FLOAT_EQ (parameter (p, "band0_rate").getValue(), 3.0f / 10.0f);
    EXPECT_FLOAT_EQ (parameter (p, "steps").getValue(), 6.0f / 30.0f);
    QuorvaneProcessorTestAccess::applyFactoryPreset (p, 6);   // Bass Foundation: band 0 off
    EXPECT_EQ (parameter (p, "band0_enable").getValue(), 0.0f);
    QuorvaneProcessorTestAccess::applyFactoryPreset (p, 0);
    EXPECT_FLOAT_EQ (parameter (p, "steps").getValue(), 14.0f / 30.0f);
    EXPECT_FLOAT_EQ (parameter (p, "rate").getValue(), 4.0f / 9.0f);
}

TEST (FactoryInstall, IndicesOutsideTheSetChangeNothing)
{
    QuorvaneAudioProcessor p;
    // A preset is applied first, and its snapshot is the baseline that each out-of-range index
    // must leave unchanged. This includes 12, just past the last index, and INT_MIN, where index
    // arithmetic could wrap.
    QuorvaneProcessorTestAccess::applyFactoryPreset (p, 7);
    const auto before = Snapshot::of (p);

    for (int index : { 12, -1, 1000, std::numeric_limits<int>::min() })
    {
        QuorvaneProcessorTestAccess::applyFactoryPreset (p, index);
        EXPECT_TRUE (Snapshot::of (p) == before) << index;
    }
}

TEST (FactoryInstall, InitRestoresDefaultsButNotTheFrequencyLimits)
{
    QuorvaneAudioProcessor p;
    parameter (p, "freq_low").setValueNotifyingHost (0.25f);
    parameter (p, "freq_high").setValueNotifyingHost (0.75f);
    // The values are read back after setting rather than reusing 0.25 and 0.75, so the exact
    // comparison at the end does not depend on how the parameter stores them.
    const auto low = parameter (p, "freq_low").getValue();
    const auto high = parameter (p, "freq_high").getValue();

    // Applying another preset first shows that Init resets what that preset changed; the limits
    // must still keep the user's values through both.
    QuorvaneProcessorTestAccess::applyFactoryPreset (p, 7);
    QuorvaneProcessorTestAccess::applyFactoryPreset (p, 0);

    for (auto* param : p.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        if (id == "freq_low" || id == "freq_high")
            continue;
        EXPECT_NEAR (param->getValue(), param->getDefaultValue(), 1.0e-6f) << id;
    }
    EXPECT_EQ (parameter (p, "freq_low").getValue(), low);
    EXPECT_EQ (parameter (p, "freq_high").getValue(), high);
}

TEST (FactoryInstall, ReinstallWritesTheSameBytesWhateverTheSettings)
{
    ScopedHome home;
    QuorvaneAudioProcessor p;
    const auto first = readAll (home.factory());
    ASSERT_EQ (first.size(), 13u);

    // The user has been busy; the marker goes stale.
    for (auto* id : { "mix", "swing", "step_b1_s4", "band2_euc_on", "band3_depth", "crossover_2" })
        parameter (p, id).setValueNotifyingHost (0.37f);
    // Parameter changes and a stale marker together; the reinstall must not take its values from
    // the live parameters.
    home.factory().getChildFile (".version").replaceWithText ("1.15.0");
    // The bytes equal the first install's, so the documents come from the factory table, whatever
    // state the processor is in.
    QuorvaneProcessorTestAccess::initialiseFactoryPresets (p);
    EXPECT_EQ (readAll (home.factory()), first);

    // A missing marker also makes the next new instance reinstall, again with identical bytes.
    home.factory().getChildFile (".version").deleteFile();
    QuorvaneAudioProcessor another;
    EXPECT_EQ (readAll (home.factory()), first);
}

// A current marker leaves the folder alone; anything else reinstalls the whole set.
TEST (FactoryInstall, MarkerDecidesWhetherToReinstall)
{
    struct Case
    {
        const char* description;
        std::function<void (const juce::File& marker)> prepare;
        bool current;
    };
    const auto write = [] (const char* content) {
        return [content] (const juce::File& marker) { marker.replaceWithData (content, strlen (content)); };
    };
    // The marker counts as current only if its text, with trailing blanks and line ends dropped,
    // is exactly the version. Leading blanks, other versions or case, empty text, absence, a
    // folder in its place or binary bytes all reinstall.
    const Case cases[] = {
        { "as written", [] (const juce::File&) {}, true },
        { "without line end", write ("1.16.0"), true },
        { "trailing blanks and lines", write ("1.16.0  \n\n\t"), true },
        { "leading blank", write (" 1.16.0"), false },
        { "older version", write ("1.15.9\r\n"), false },
        { "other case", write ("V1.16.0"), false },
        { "empty", [] (const juce::File& marker) { marker.replaceWithText (""); marker.create(); }, false },
        { "missing", [] (const juce::File& marker) { marker.deleteFile(); }, false },
        { "a folder", [] (const juce::File& marker) { marker.deleteFile(); marker.getChildFile ("x").create(); }, false },
        { "binary junk", write ("\x01\x02\xff\xfe"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        ScopedHome home;
        juce::MemoryBlock originalInit;
        {
            // Scoped so that the first install is complete and that instance is gone before the
            // folder is tampered with.
            QuorvaneAudioProcessor installer;
        }
        const auto init = home.factory().getChildFile ("Init.json");
        ASSERT_TRUE (init.loadFileAsData (originalInit));

        // A hand-edited factory file, a deleted one and a foreign one.
        init.replaceWithText ("{\"parameters\": {\"mix\": 0.5}}");
        home.factory().getChildFile ("Hi-Hat Chop.json").deleteFile();
        home.factory().getChildFile ("My Own.json").replaceWithText ("{}");
        c.prepare (home.factory().getChildFile (".version"));

        LogCapture log;
        QuorvaneAudioProcessor p;

        // Either way the new instance starts at defaults. When the marker is current, Init.json
        // holds only mix 0.5, so the defaults do not come from reading that file.
        EXPECT_TRUE (allAtDefaults (p));
        if (c.current)
        {
            EXPECT_TRUE (log.lines().isEmpty());
            // With a current marker the folder is left alone: the edited file, the deleted one and
            // the foreign one all stay as they are.
            EXPECT_EQ (init.loadFileAsString(), juce::String ("{\"parameters\": {\"mix\": 0.5}}"));
            EXPECT_FALSE (home.factory().getChildFile ("Hi-Hat Chop.json").exists());
            EXPECT_TRUE (home.factory().getChildFile ("My Own.json").existsAsFile());
        }
        else
        {
            EXPECT_EQ (log.lines(), juce::StringArray (installedLine));
            // A reinstall brings back the deleted file and the original Init bytes, and the file
            // list equals the factory set exactly, so the foreign file is gone too.
            EXPECT_EQ (childNames (home.factory()), expectedFactoryFiles);
            juce::MemoryBlock reinstalled;
            init.loadFileAsData (reinstalled);
            EXPECT_EQ (reinstalled, originalInit);
        }
    }
}

TEST (FactoryInstall, FactoryAsAPlainFileIsLeftAndRetried)
{
    ScopedHome home;
    // File::create makes an empty plain file where the factory folder should be, and text is then
    // written into it.
    ASSERT_TRUE (home.factory().create().wasOk());
    home.factory().replaceWithText ("not a folder");

    // Two instances in turn: each logs the install line once, and the plain file survives with its
    // text unchanged.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        LogCapture log;
        QuorvaneAudioProcessor p;
        EXPECT_TRUE (allAtDefaults (p));
        EXPECT_EQ (countOf (log.lines(), installedLine), 1);
        EXPECT_TRUE (home.factory().existsAsFile());
        EXPECT_EQ (home.factory().loadFileAsString(), juce::String ("not a folder"));
    }
}

TEST (FactoryInstall, ReadOnlyFactoryFolderIsSurvived)
{
    ScopedHome home;
    {
        QuorvaneAudioProcessor installer;
    }
    const auto marker = home.factory().getChildFile (".version");
    // An old version in the marker forces a reinstall attempt in the read-only folder.
    marker.replaceWithText ("0.9");
    const auto before = readAll (home.factory());

    {
        ScopedUnwritableFolder readOnly (home.factory());
        // This confirms the folder really is unwritable on this system before relying on it.
        ASSERT_FALSE (canWriteFileIn (home.factory()));

        LogCapture log;
        QuorvaneAudioProcessor p;
        EXPECT_TRUE (allAtDefaults (p));
        EXPECT_EQ (countOf (log.lines(), installedLine), 1);
    }

    // After write permission comes back, the folder holds exactly what it held before the failed
    // attempt.
    EXPECT_EQ (readAll (home.factory()), before);   // nothing replaced, no stray files, marker still stale

    // With the folder writable again, a new instance completes the reinstall and writes a current
    // marker.
    QuorvaneAudioProcessor retry;
    EXPECT_EQ (marker.loadFileAsString(), juce::String ("1.16.0\r\n"));
}

// A disk that fills up under the preset files must not earn the set a current marker, or no
// later instance would ever complete it.
TEST (FactoryInstall, FailedWritesLeaveNoMarkerAndTheNextInstanceRetries)
{
    ScopedHome home;
    {
        ScopedFileSizeLimit diskFull (1024);   // a marker fits, a preset document does not
        // This confirms the size limit actually takes effect in the home folder before relying on
        // it.
        ASSERT_FALSE (canWriteFileIn (home.home()));

        LogCapture log;
        QuorvaneAudioProcessor p;
        EXPECT_TRUE (allAtDefaults (p));
        EXPECT_EQ (countOf (log.lines(), installedLine), 1);
    }

    // After the failed writes, neither the marker nor any partial preset file is left behind, so
    // the folder is empty.
    EXPECT_FALSE (home.factory().getChildFile (".version").exists());
    EXPECT_TRUE (childNames (home.factory()).isEmpty()) << childNames (home.factory()).joinIntoString (", ");

    QuorvaneAudioProcessor retry;
    // The next instance finds no marker and installs the whole set.
    EXPECT_EQ (childNames (home.factory()), expectedFactoryFiles);
}
