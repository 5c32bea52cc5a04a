// Seeded random mutations of real state blobs and preset files. Whatever comes in, the plug-in
// does not crash, and it either leaves everything as it was or ends in a valid state: every
// value finite and inside its parameter's range, and that state saves and restores again.
#include "PresetTestSupport.h"

using namespace presettest;

namespace
{
constexpr int iterations = 400;

const char* const hostileTokens[] = {
    "nan", "NaN", "inf", "-inf", "1e999", "-1e999", "1e39", "\"nan\"", "\"inf\"", "null", "true", "[]", "{}", "\"\"",
    "-0", "0x10", "\"&e;\"", "<!DOCTYPE x>", "&amp;", "&#0;", "\\u0000", "'", "\"", "<", ">", "/>", "</a>",
};

juce::String randomToken (juce::Random& random)
{
    return hostileTokens[random.nextInt ((int) std::size (hostileTokens))];
}

// Where the values sit in a text and how it nests.
struct Format
{
    const char* valueStart;   // the text before a value
    const char* valueEnd;     // the characters that end one
    const char* opener;
    const char* closer;
};
const Format xmlFormat { "value=\"", "\"", "<a>", "</a>" };
const Format jsonFormat { "\": ", ",}", "[", "]" };

// The start and end of a random value in the text, or nothing.
std::optional<std::pair<size_t, size_t>> randomValue (const std::string& text, const Format& format, juce::Random& random)
{
    auto found = text.find (format.valueStart, (size_t) random.nextInt (juce::jmax (1, (int) text.size())));
    if (found == std::string::npos)
        found = text.find (format.valueStart);
    if (found == std::string::npos)
        return std::nullopt;
    const auto start = found + strlen (format.valueStart);
    const auto end = text.find_first_of (format.valueEnd, start);
    return std::make_pair (start, end == std::string::npos ? text.size() : end);
}

// One to three random edits of the UTF-8 text: flipped, cut, inserted, deleted or duplicated
// bytes, a value replaced by a hostile token or a number, or nesting (balanced or not). A state
// blob keeps its header, mostly with the true length.
juce::MemoryBlock mutate (const juce::MemoryBlock& original, juce::Random& random, const Format& format)
{
    const bool isBlob = &format == &xmlFormat;
    const auto* data = static_cast<const char*> (original.getData());
    std::string text = isBlob ? std::string (data + 8, original.getSize() - 9) : std::string (data, original.getSize());
    const auto at = [&] { return text.empty() ? (size_t) 0 : (size_t) random.nextInt ((int) text.size()); };
    const auto nesting = [&] (int depth, bool closed) {
        std::string nest;
        for (int i = 0; i < depth; ++i)
            nest += format.opener;
        for (int i = 0; closed && i < depth; ++i)
            nest += format.closer;
        return nest;
    };

    const int edits = 1 + random.nextInt (3);
    for (int e = 0; e < edits; ++e)
    {
        switch (random.nextInt (10))
        {
            case 0:
                if (! text.empty())
                    text[at()] ^= (char) (1 + random.nextInt (255));
                break;
            case 1: text.resize (at()); break;
            case 2:
            {
                const auto i = at();
                text.erase (i, (size_t) random.nextInt (200));
                break;
            }
            case 3:
            {
                const auto i = at();
                text.insert (at(), text.substr (i, (size_t) random.nextInt (300)));
                break;
            }
            case 4: text.insert (at(), randomToken (random).toStdString()); break;
            case 5:
            case 6:
            case 7:
                if (const auto value = randomValue (text, format, random))
                {
                    const auto token = isBlob ? randomToken (random).unquoted() : randomToken (random);
                    const auto replacement = random.nextBool() ? token : juce::String (random.nextDouble() * 4.0 - 1.0, 6);
                    text.replace (value->first, value->second - value->first, replacement.toStdString());
                }
                break;
            case 8:
                text.insert (at(), nesting (random.nextInt (25) == 0 ? 100000 : 1 + random.nextInt (200), false));
                break;
            default:
                if (const auto value = randomValue (text, format, random))
                {
                    // Nesting that closes again: after an element (XML) or in place of a value (JSON).
                    const auto nest = nesting (random.nextInt (10) == 0 ? 100000 : 1 + random.nextInt (100), true);
                    const auto elementEnd = text.find ('>', value->second);
                    if (isBlob && elementEnd != std::string::npos)
                        text.insert (elementEnd + 1, nest);
                    else
                        text.replace (value->first, value->second - value->first, nest);
                }
                break;
        }
    }

    if (! isBlob)
        return { text.data(), text.size() };

    juce::MemoryBlock bytes (data, 8);
    bytes.append (text.data(), text.size());
    bytes.append ("", 1);
    const auto choice = random.nextInt (8);
    if (choice == 0)
        static_cast<juce::uint8*> (bytes.getData())[random.nextInt (8)] ^= (juce::uint8) (1 + random.nextInt (255));
    else if (choice != 1)
    {
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes.getSize() - 9);
        bytes.copyFrom (&length, 4, 4);
    }
    return bytes;
}

::testing::AssertionResult isValidState (QuorvaneAudioProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto raw = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite (param->getValue()) || ! std::isfinite (raw) || raw < range.start || raw > range.end)
            return ::testing::AssertionFailure() << ranged->getParameterID() << " holds " << raw;
    }
    return ::testing::AssertionSuccess();
}

// The values the audio thread reads.
std::vector<float> rawValues (QuorvaneAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (p.apvts.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID())->load());
    return values;
}

// What the host's state and the audio thread see. (A switch holds whatever normalised value it
// was given, but reads as on or off; restoring a state compares the value read.)
struct Observed
{
    std::vector<float> raw;
    juce::String presetName;
    bool tooltips;

    static Observed of (QuorvaneAudioProcessor& p) { return { rawValues (p), p.presetManager.getCurrentPresetName(), p.tooltipsEnabled.load() }; }
    bool operator== (const Observed& o) const { return raw == o.raw && presetName == o.presetName && tooltips == o.tooltips; }
};

// The state now in p survives a save and a restore into another instance unchanged.
::testing::AssertionResult roundTrips (QuorvaneAudioProcessor& p, QuorvaneAudioProcessor& other)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    if (blob.isEmpty())
        return ::testing::AssertionFailure() << "no state written";
    other.setStateInformation (blob.getData(), (int) blob.getSize());

    const auto a = rawValues (p), b = rawValues (other);
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return ::testing::AssertionFailure() << p.getParameters()[(int) i]->getName (64) << ": " << a[i] << " became " << b[i];
    if (p.presetManager.getCurrentPresetName() != other.presetManager.getCurrentPresetName())
        return ::testing::AssertionFailure() << "the preset name changed in a round trip";
    return ::testing::AssertionSuccess();
}

juce::MemoryBlock baseState (QuorvaneAudioProcessor& p, juce::Random& random)
{
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (random.nextFloat());
    p.tooltipsEnabled = true;
    restore (p, [&] {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }());
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}
} // namespace

TEST (PresetRobustness, MutatedStateBlobs)
{
    ScopedHome home;
    juce::Random random (0x51a7e);
    QuorvaneAudioProcessor p, other;
    ASSERT_TRUE (p.presetManager.savePreset ("Base"));
    const auto base = baseState (p, random);
    const auto reference = Observed::of (p);

    int applied = 0;
    for (int i = 0; i < iterations; ++i)
    {
        restore (p, base);
        ASSERT_TRUE (Observed::of (p) == reference) << "iteration " << i;

        const auto mutated = mutate (base, random, xmlFormat);
        restore (p, mutated);

        if (Observed::of (p) == reference)
            continue;
        ++applied;
        ASSERT_TRUE (isValidState (p)) << "iteration " << i << ": " << xmlOf (mutated);
        ASSERT_TRUE (roundTrips (p, other)) << "iteration " << i << ": " << xmlOf (mutated);
    }

    // The mutations must reach both outcomes, or the test proves little.
    EXPECT_GT (applied, iterations / 20);
    EXPECT_LT (applied, iterations - iterations / 20);
}

TEST (PresetRobustness, MutatedPresetFiles)
{
    ScopedHome home;
    juce::Random random (0xf11e5);
    QuorvaneAudioProcessor p, other;
    baseState (p, random);
    ASSERT_TRUE (p.presetManager.savePreset ("Base"));
    juce::MemoryBlock base;
    ASSERT_TRUE (home.user().getChildFile ("Base.json").loadFileAsData (base));
    const auto baseFile = home.user().getChildFile ("Base.json");
    const auto file = home.home().getChildFile ("Mutant.json");

    int applied = 0;
    for (int i = 0; i < iterations; ++i)
    {
        ASSERT_TRUE (p.presetManager.loadPresetFromFile (baseFile));
        const auto before = Observed::of (p);

        const auto mutated = mutate (base, random, jsonFormat);
        file.replaceWithData (mutated.getData(), mutated.getSize());

        LogCapture quiet;
        if (p.presetManager.loadPresetFromFile (file))
        {
            ++applied;
            EXPECT_EQ (p.presetManager.getCurrentPresetName(), juce::String ("Mutant"));
            ASSERT_TRUE (isValidState (p)) << "iteration " << i;
            ASSERT_TRUE (roundTrips (p, other)) << "iteration " << i;
        }
        else
        {
            ASSERT_TRUE (Observed::of (p) == before) << "iteration " << i;
        }
    }

    EXPECT_GT (applied, iterations / 20);
    EXPECT_LT (applied, iterations - iterations / 20);
}
