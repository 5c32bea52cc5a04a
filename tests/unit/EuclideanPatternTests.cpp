// The Euclidean generator against the shared table (the page's own generator is checked against
// the same file), and the properties every pattern must have.
#include "ProcessorTestAccess.h"
#include "AudioTestHelpers.h"
#include "engine/StepSequencer.h"

#include <gtest/gtest.h>

using quorvane::engine::generateEuclideanPattern;

namespace
{
// Writes the first length flags as '0' and '1' characters, so a whole pattern can be compared with
// a table string in one assertion and a mismatch prints readably. Flags past length are ignored
// here and are checked separately by the callers.
std::string asText (const quorvane::engine::EuclideanPattern& flags, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i)
        text += flags[(size_t) i] == 1 ? '1' : '0';
    return text;
}

// The folder comes from QUORVANE_FIXTURES_DIR. If the file is missing or is not valid JSON, the
// parsed var is not an array, and the first assertion of the test reports that before any row is
// read.
juce::var loadTable()
{
    const juce::File file (juce::String (QUORVANE_FIXTURES_DIR) + "/euclidean-patterns.json");
    return juce::JSON::parse (file.loadFileAsString());
}
} // namespace

TEST (EuclideanPattern, MatchesTheSharedTable)
{
    const auto table = loadTable();
    ASSERT_TRUE (table.isArray()) << "tests/fixtures/euclidean-patterns.json is not a JSON array";
    ASSERT_FALSE (table.getArray()->isEmpty());

    for (const auto& row : *table.getArray())
    {
        // Each row gives the generator's three inputs and the expected pattern as text. If the
        // text's length differs from steps, the row itself is rejected rather than the generator.
        const int steps = row["steps"], pulses = row["pulses"], offset = row["offset"];
        const auto expected = row["pattern"].toString().toStdString();
        ASSERT_EQ ((int) expected.size(), steps) << "malformed row " << juce::JSON::toString (row, true);

        const auto flags = generateEuclideanPattern (steps, pulses, offset);
        EXPECT_EQ (asText (flags, steps), expected) << "(" << steps << ", " << pulses << ") offset " << offset;
        // Every flag past the pattern's length, up to maxPatternSteps, must be 0, so a reader of
        // the fixed-size array never has to clear the tail itself.
        for (int i = steps; i < quorvane::engine::maxPatternSteps; ++i)
            EXPECT_EQ (flags[(size_t) i], 0) << "flag " << i << " beyond the pattern of " << steps;
    }
}

// An exhaustive sweep of 1 to 32 steps, 0 to 32 pulses and offsets 0 to 31, checking shape and
// rotation for every combination rather than sampled ones.
TEST (EuclideanPattern, EveryParameterCombinationKeepsItsShape)
{
    for (int steps = 1; steps <= 32; ++steps)
    {
        for (int pulses = 0; pulses <= 32; ++pulses)
        {
            const auto unrotated = generateEuclideanPattern (steps, pulses, 0);
            int count = 0;
            for (int i = 0; i < 32; ++i)
            {
                ASSERT_TRUE (unrotated[(size_t) i] == 0 || unrotated[(size_t) i] == 1);
                if (i >= steps)
                {
                    ASSERT_EQ (unrotated[(size_t) i], 0) << steps << "/" << pulses;
                }
                count += unrotated[(size_t) i];
            }
            // Pulses above the step count are clamped to it: 4 steps and 9 pulses give four ones,
            // the "1111" of band 2 below.
            ASSERT_EQ (count, std::min (pulses, steps)) << steps << "/" << pulses;

            if (pulses > 0)
            {
                // With any pulse at all, the unrotated pattern ends on a pulse and starts on one
                // only when every step is a pulse; (8, 3) is 00100101.
                EXPECT_EQ (unrotated[(size_t) steps - 1], 1) << "last step of " << steps << "/" << pulses;
            }
            EXPECT_EQ (unrotated[0] == 1, pulses >= steps) << "first step of " << steps << "/" << pulses;

            for (int offset = 0; offset <= 31; ++offset)
            {
                const auto rotated = generateEuclideanPattern (steps, pulses, offset);
                for (int i = 0; i < steps; ++i)
                {
                    // An offset below the length rotates left, so flag i comes from (i + offset) %
                    // steps: (8, 3) with offset 1 turns 00100101 into 01001010. An offset at or
                    // past the length leaves the pattern unrotated instead of wrapping.
                    const int source = offset < steps ? (i + offset) % steps : i;
                    ASSERT_EQ (rotated[(size_t) i], unrotated[(size_t) source])
                        << steps << "/" << pulses << " offset " << offset << " flag " << i;
                }
            }
        }
    }
}

TEST (EuclideanPattern, ProcessorBuildsEachBandsRowFromItsSettings)
{
    QuorvaneAudioProcessor p;
    using quorvane::ids::BandSetting;
    // Band 0: (8, 3); band 1: its own step count 12 overrides the Euclidean length; band 2:
    // pulses above the length; band 3: offset 1.
    audiotest::setBand (p, 0, BandSetting::eucSteps, 8);
    audiotest::setBand (p, 0, BandSetting::eucPulses, 3);
    audiotest::setBand (p, 1, BandSetting::eucSteps, 8);
    // The band's own step count of 12 replaces the Euclidean length of 8, so band 1 is (12, 5),
    // which gives 001010010101.
    audiotest::setBand (p, 1, BandSetting::steps, 12);
    audiotest::setBand (p, 1, BandSetting::eucPulses, 5);
    audiotest::setBand (p, 2, BandSetting::eucSteps, 4);
    audiotest::setBand (p, 2, BandSetting::eucPulses, 9);
    audiotest::setBand (p, 3, BandSetting::eucSteps, 8);
    audiotest::setBand (p, 3, BandSetting::eucPulses, 3);
    audiotest::setBand (p, 3, BandSetting::eucOffset, 1);
    // The rows are built by prepareToPlay, so every setting above is in place before they are
    // read.
    p.prepareToPlay (48000.0, 256);

    const std::string expected[] = { "00100101", "001010010101", "1111", "01001010" };
    for (int b = 0; b < 4; ++b)
    {
        const auto row = QuorvaneProcessorTestAccess::euclideanRow (p, b);
        EXPECT_EQ (asText (row, (int) expected[b].size()), expected[b]) << "band " << b;
        // The rest of each row past its pattern length must stay 0.
        for (size_t i = expected[b].size(); i < row.size(); ++i)
            EXPECT_EQ (row[i], 0) << "band " << b << " flag " << i;
    }

    // A change of a band's step count rebuilds the rows at the next block.
    audiotest::setBand (p, 0, BandSetting::steps, 16);
    // The rows are rebuilt from steps 16 and pulses 4 at the next processBlock. A silent block is
    // enough for that, and (16, 4) gives a pulse on every fourth step.
    audiotest::setBand (p, 0, BandSetting::eucPulses, 4);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_EQ (asText (QuorvaneProcessorTestAccess::euclideanRow (p, 0), 16), "0001000100010001");
}
