// The host's state blob: its layout, a full round trip, the blobs it refuses and the variants
// it accepts.
#include "PresetTestSupport.h"

using namespace presettest;

namespace
{
// Wraps getStateInformation so a test can take the blob as a value.
juce::MemoryBlock stateOf (QuorvaneAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

// Sets every parameter to a random legal value (a switch on or off, a whole step count).
void scramble (QuorvaneAudioProcessor& p, juce::Random& random)
{
    // Converting the random normalized value to a plain value and back snaps it to a value the
    // parameter allows, such as a whole step count or a switch state.
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (random.nextFloat())));
    }
}
} // namespace

TEST (PluginState, BlobLayoutOfAFreshInstance)
{
    QuorvaneAudioProcessor p;
    const auto blob = stateOf (p);
    // The blob must hold an 8-byte header, at least one character and a terminator.
    ASSERT_GT (blob.getSize(), 9u);

    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The little-endian length at offset 4 counts the text alone, without the 8 header bytes or
    // the trailing zero: a 109-byte blob stores 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = xmlOf (blob);
    // The whole document is one line, with the root carrying the preset name and the tooltip
    // setting in that order.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters currentPreset=\"Default\" tooltipsEnabled=\"0\">"))
        << text.substring (0, 120);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // A fresh instance writes 175 children, each a PARAM with an id and a value.
    EXPECT_EQ (xml->getNumChildElements(), 175);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_TRUE (child->hasAttribute ("id"));
        EXPECT_TRUE (child->hasAttribute ("value"));
    }

    // The manager's document leaves the tooltip setting to the processor.
    EXPECT_FALSE (p.presetManager.createStateXml()->hasAttribute ("tooltipsEnabled"));
}

// For each tooltip setting, the target starts from the opposite setting so the test proves restore
// sets it rather than leaving it.
TEST (PluginState, RoundTripOfEveryValueTheNameAndTheTooltips)
{
    ScopedHome home;
    juce::Random random (20240611);

    for (bool tooltips : { true, false })
    {
        QuorvaneAudioProcessor source;
        scramble (source, random);
        // Saving a preset makes "Round Trip" the current name, which the blob must carry.
        ASSERT_TRUE (source.presetManager.savePreset ("Round Trip"));
        source.tooltipsEnabled = tooltips;
        const auto expected = Snapshot::of (source);

        QuorvaneAudioProcessor target;
        target.tooltipsEnabled = ! tooltips;
        restore (target, stateOf (source));

        const auto restored = Snapshot::of (target);
        ASSERT_EQ (restored.values.size(), 175u);
        for (size_t i = 0; i < 175; ++i)
            EXPECT_EQ (restored.values[i], expected.values[i]) << target.getParameters()[(int) i]->getName (64);
        EXPECT_EQ (restored.presetName, juce::String ("Round Trip"));
        EXPECT_EQ (restored.tooltips, tooltips);
    }
}

// Whatever a preset file may be called, a saved project brings the name back: the checks run
// before parsing must take every character the state document escapes.
TEST (PluginState, PresetNamesWithEscapedCharactersSurviveTheRoundTrip)
{
    // Names with characters XML escapes, text that looks like markup, multi-byte UTF-8 and control
    // characters.
    const juce::String names[] = {
        R"(Tom & Jerry's <"Best"> Mix)",
        "]]> &amp; &#10; <!-- -->",
        juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x99\xab \xf0\x9f\x8e\xb9")),   // "Grüße ♫ 🎹"
        "tab\there, line\nbreak\rreturn",
    };

    ScopedHome home;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.quoted());
        // Loading a file whose name is the preset name makes it the current name; "{}" keeps the
        // file itself minimal.
        const auto file = home.home().getChildFile (name + ".json");
        ASSERT_TRUE (file.replaceWithText ("{}"));

        QuorvaneAudioProcessor source, target;
        ASSERT_TRUE (source.presetManager.loadPresetFromFile (file));
        ASSERT_EQ (source.presetManager.getCurrentPresetName(), name);
        // The mix change shows that values are restored along with the name.
        parameter (source, "mix").setValueNotifyingHost (0.25f);

        restore (target, stateOf (source));
        EXPECT_EQ (target.presetManager.getCurrentPresetName(), name);
        EXPECT_NEAR (parameter (target, "mix").getValue(), 0.25f, 1.0e-6f);
    }
}

// Whatever fails a check is ignored as a whole: parameters, name and tooltips stay.
TEST (PluginState, MalformedBlobsChangeNothing)
{
    // The well-formed control document; most cases below damage one detail of it.
    const auto valid = R"(<Parameters currentPreset="Taken" tooltipsEnabled="0"><PARAM id="mix" value="0.1"/></Parameters>)";
    // Returns a copy of the blob with one byte replaced.
    auto withByte = [] (juce::MemoryBlock blob, int index, juce::uint8 byte) {
        static_cast<juce::uint8*> (blob.getData())[index] = byte;
        return blob;
    };
    // JUCE reads a stray UTF-8 continuation byte as no digit when it reads the value, but writes
    // it back as the digit in its low bits: the state would not save as it was restored.
    const auto mixDigit = 8 + juce::String (valid).indexOf ("\"0.1\"") + 3;
    // Returns a copy cut to size bytes: 8 leaves the header alone, 40 cuts the document mid-way.
    auto truncated = [] (juce::MemoryBlock blob, size_t size) {
        blob.setSize (size);
        return blob;
    };

    struct Case
    {
        const char* description;
        juce::MemoryBlock blob;
    };
    // The broken UTF-8 case replaces the '1' of "0.1", found 8 header bytes past its index in the
    // text plus three; the length cases give a zero length and one with the sign bit set.
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", truncated (blobAround (valid), 8) },
        { "another magic number", withByte (blobAround (valid), 0, 0x57) },
        { "a broken UTF-8 sequence", withByte (blobAround (valid), mixDigit, 0xb9) },
        { "length zero", blobAround (valid, 0) },
        { "negative length", blobAround (valid, (juce::int32) 0x80000010) },
        { "not XML", blobAround ("this is not xml at all") },
        { "cut in the middle", truncated (blobAround (valid), 40) },
        { "another root", blobAround (R"(<State currentPreset="Taken" tooltipsEnabled="0"><PARAM id="mix" value="0.1"/></State>)") },
        { "a bare text element", blobAround ("Parameters") },
        { "a DOCTYPE", blobAround (R"(<!DOCTYPE Parameters [<!ENTITY e "Taken">]><Parameters currentPreset="&e;" tooltipsEnabled="0"/>)") },
    };

    ScopedHome home;
    QuorvaneAudioProcessor p;
    parameter (p, "mix").setValueNotifyingHost (0.6f);
    ASSERT_TRUE (p.presetManager.savePreset ("Kept"));
    p.tooltipsEnabled = true;
    // Every case is compared against the same snapshot, so a case that changed anything would also
    // fail the ones after it.
    const auto before = Snapshot::of (p);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        restore (p, c.blob);
        EXPECT_TRUE (Snapshot::of (p) == before);
    }

    // Null data with a non-zero size must be ignored as well.
    p.setStateInformation (nullptr, 100);
    EXPECT_TRUE (Snapshot::of (p) == before);

    // The control case: the same document, well formed, does take effect.
    restore (p, blobAround (valid));
    // The control case changes all three things the malformed cases must leave alone.
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), juce::String ("Taken"));
    EXPECT_FALSE (p.tooltipsEnabled.load());
    EXPECT_NEAR (parameter (p, "mix").getValue(), 0.1f, 1.0e-6f);
}

// Documents that are unusual but still accepted, with the preset name and tooltip setting each
// must produce.
TEST (PluginState, AcceptedVariants)
{
    struct Case
    {
        const char* description;
        juce::MemoryBlock blob;
        const char* presetName;
        bool tooltips;   // the setting before is true
    };
    const auto doc = [] (const char* attributes) {
        return juce::String ("<Parameters ") + attributes + "><PARAM id=\"mix\" value=\"0.25\"/></Parameters>";
    };
    // A stated length beyond the data or one that stops after the root still parses; no
    // currentPreset gives "Default"; "1", "true" and "yes" turn tooltips on, "0", "false" and ""
    // off; an absent attribute keeps the earlier true.
    const Case cases[] = {
        { "length beyond the data", blobAround (doc ("currentPreset=\"Long\" tooltipsEnabled=\"1\""), 100000), "Long", true },
        { "length shorter than the text but covering the root", blobAround ("<Parameters currentPreset=\"Short\"/>and trailing junk", 35), "Short", true },
        { "no currentPreset", blobAround (doc ("tooltipsEnabled=\"1\"")), "Default", true },
        { "empty currentPreset", blobAround (doc ("currentPreset=\"\"")), "", true },
        { "tooltips true", blobAround (doc ("currentPreset=\"a\" tooltipsEnabled=\"true\"")), "a", true },
        { "tooltips yes", blobAround (doc ("currentPreset=\"a\" tooltipsEnabled=\"yes\"")), "a", true },
        { "tooltips 0", blobAround (doc ("currentPreset=\"a\" tooltipsEnabled=\"0\"")), "a", false },
        { "tooltips false", blobAround (doc ("currentPreset=\"a\" tooltipsEnabled=\"false\"")), "a", false },
        { "tooltips empty", blobAround (doc ("currentPreset=\"a\" tooltipsEnabled=\"\"")), "a", false },
        { "tooltips absent", blobAround (doc ("currentPreset=\"a\"")), "a", true },
        { "root tag in lower case", blobAround ("<parameters currentPreset=\"lower\"><PARAM id=\"mix\" value=\"0.25\"/></parameters>"), "lower", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        QuorvaneAudioProcessor p;
        // Starting from true is what lets the "tooltips absent" case show that the setting is
        // kept.
        p.tooltipsEnabled = true;
        restore (p, c.blob);
        EXPECT_EQ (p.presetManager.getCurrentPresetName(), juce::String (c.presetName));
        EXPECT_EQ (p.tooltipsEnabled.load(), c.tooltips);
    }
}

// A lower-case root is accepted and written back in the next save, with the tooltip attribute
// added.
TEST (PluginState, LowerCaseRootIsKeptInTheNextSave)
{
    QuorvaneAudioProcessor p;
    restore (p, blobAround ("<parameters currentPreset=\"lower\"><PARAM id=\"mix\" value=\"0.25\"/></parameters>"));
    EXPECT_NEAR (parameter (p, "mix").getValue(), 0.25f, 1.0e-6f);
    EXPECT_TRUE (xmlOf (stateOf (p)).contains ("<parameters currentPreset=\"lower\" tooltipsEnabled=\"0\">"));
}

// The next save keeps the restored document's attribute order and unknown children, updating
// tooltipsEnabled where it stands; 176 children are the 175 PARAM elements plus Other.
TEST (PluginState, SavingAfterRestoreKeepsAttributeOrderAndUnknownChildren)
{
    QuorvaneAudioProcessor p;
    restore (p, blobAround (R"(<Parameters extra="kept" tooltipsEnabled="1" currentPreset="Old">)"
                            R"(<PARAM id="swing" value="0.5"/><Other note="x"/></Parameters>)"));
    p.tooltipsEnabled = false;

    const auto xml = juce::parseXML (xmlOf (stateOf (p)));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getAttributeName (0), juce::String ("extra"));
    EXPECT_EQ (xml->getAttributeValue (0), juce::String ("kept"));
    EXPECT_EQ (xml->getAttributeName (1), juce::String ("tooltipsEnabled"));
    EXPECT_EQ (xml->getAttributeValue (1), juce::String ("0"));
    EXPECT_EQ (xml->getAttributeName (2), juce::String ("currentPreset"));
    EXPECT_EQ (xml->getAttributeValue (2), juce::String ("Old"));
    ASSERT_NE (xml->getChildByName ("Other"), nullptr);
    EXPECT_EQ (xml->getChildByName ("Other")->getStringAttribute ("note"), juce::String ("x"));
    EXPECT_EQ (xml->getNumChildElements(), 176);
    EXPECT_NEAR (parameter (p, "swing").getValue(), 0.5f, 1.0e-6f);
}

// The preset folder is deleted before restoring, so the name can come only from the blob, and the
// restore must not create the folder again.
TEST (PluginState, RestoringNeitherReadsNorWritesPresetFiles)
{
    ScopedHome home;
    QuorvaneAudioProcessor source;
    ASSERT_TRUE (source.presetManager.savePreset ("Only"));
    const auto blob = stateOf (source);
    ASSERT_TRUE (home.presets().deleteRecursively());

    QuorvaneAudioProcessor target;
    ASSERT_TRUE (home.presets().deleteRecursively());
    restore (target, blob);
    EXPECT_EQ (target.presetManager.getCurrentPresetName(), juce::String ("Only"));
    EXPECT_FALSE (home.presets().exists());
    // The program index stays 0 after a restore.
    EXPECT_EQ (target.getCurrentProgram(), 0);
}
