/*
 * Checks the processor's parameter list against a fixed layout: 11 global parameters followed by
 * four bands of 41, each band being 9 settings and then 32 steps. The tests reach parameters by
 * list position through the fixture's at() and compare identifiers, names, defaults and default
 * texts. They also check the group tree and version hints of a freshly built processor.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row of the layout table. defaultNormalised is in the 0 to 1 range the host sees, not in the
// parameter's plain units.
struct ParameterExpectation
{
    int position;
    const char* id;
    const char* name;
    float defaultNormalised;
};

class ParameterLayoutTest : public ::testing::Test
{
protected:
    QuorvaneAudioProcessor processor;

    // Returns the parameter at a list position as a ranged parameter. A position holding any other
    // kind fails the test.
    juce::RangedAudioParameter& at (int position)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[position]);
        EXPECT_NE (p, nullptr) << "position " << position;
        return *p;
    }
};
} // namespace

TEST_F (ParameterLayoutTest, HasAllParametersInLayoutOrder)
{
    // 175 = 11 global + 4 × 41 per band.
    ASSERT_EQ (processor.getParameters().size(), 175);

    // Spot checks at the edges of each block. For example, band 3 starts at 11 + 41 × 2 = 93, so
    // its sixth setting, euc_pulses, sits at 98. The last step of band 4 is at 11 + 41 × 3 + 9 +
    // 31 = 174.
    const ParameterExpectation table[] = {
        { 0, "mix", "Mix", 1.0f },
        { 1, "steps", "Steps", 14.0f / 30.0f },
        { 2, "rate", "Rate", 4.0f / 9.0f },
        { 3, "swing", "Swing", 0.0f },
        { 4, "attack", "Attack", 0.15848932f },
        { 5, "release", "Release", 0.15848932f },
        { 6, "crossover_1", "Crossover 1 (Sub|Low)", 0.2041f },
        { 7, "crossover_2", "Crossover 2 (Low|Mid)", 0.3267f },
        { 8, "crossover_3", "Crossover 3 (Mid|High)", 0.6163f },
        { 9, "freq_low", "Freq Low", 0.0f },
        { 10, "freq_high", "Freq High", 1.0f },
        { 11, "band0_enable", "Band 1 (Sub) Enable", 1.0f },
        { 12, "band0_depth", "Band 1 (Sub) Depth", 1.0f },
        { 13, "band0_rate", "Band 1 (Sub) Rate", 0.0f },
        { 14, "band0_euc_on", "Band 1 (Sub) Euclidean", 0.0f },
        { 15, "band0_euc_steps", "Band 1 (Sub) Euc Steps", 15.0f / 31.0f },
        { 16, "band0_euc_pulses", "Band 1 (Sub) Euc Pulses", 7.0f / 31.0f },
        { 17, "band0_euc_offset", "Band 1 (Sub) Euc Offset", 0.0f },
        { 18, "band0_phase_offset", "Band 1 (Sub) Phase Offset", 0.0f },
        { 19, "band0_steps", "Band 1 (Sub) Steps", 0.0f },
        { 20, "step_b0_s0", "B1 Step 1", 0.0f },
        { 51, "step_b0_s31", "B1 Step 32", 0.0f },
        { 52, "band1_enable", "Band 2 (Low) Enable", 1.0f },
        { 98, "band2_euc_pulses", "Band 3 (Mid) Euc Pulses", 7.0f / 31.0f },
        { 134, "band3_enable", "Band 4 (High) Enable", 1.0f },
        { 174, "step_b3_s31", "B4 Step 32", 0.0f },
    };

    for (const auto& row : table)
    {
        auto& p = at (row.position);
        SCOPED_TRACE (row.id);
        EXPECT_EQ (p.getParameterID(), juce::String (row.id));
        EXPECT_EQ (p.getName (100), juce::String (row.name));
        EXPECT_NEAR (p.getDefaultValue(), row.defaultNormalised, 1.0e-4f);
        // A new processor must already hold its defaults, not just report them.
        EXPECT_NEAR (p.getValue(), row.defaultNormalised, 1.0e-4f);
    }
}

TEST_F (ParameterLayoutTest, EveryIdentifierSitsAtItsComputedPosition)
{
    using namespace quorvane::ids;
    // Setting k of band b sits at 11 + 41b + k, and step s at 11 + 41b + 9 + s. For band 1, step
    // 0, that gives 61.
    for (int b = 0; b < numBands; ++b)
    {
        for (int k = 0; k < numBandSettings; ++k)
            EXPECT_EQ (at (11 + 41 * b + k).getParameterID(), bandParamId (b, static_cast<BandSetting> (k)));

        for (int s = 0; s < maxSteps; ++s)
            EXPECT_EQ (at (11 + 41 * b + 9 + s).getParameterID(), stepParamId (b, s));
    }
}

TEST_F (ParameterLayoutTest, OnlyStepsCarriesVersionHintTwo)
{
    // Every parameter must expose an ID. All of them report version hint 1 except steps, which
    // reports 2.
    for (auto* p : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getVersionHint(), withId->getParameterID() == "steps" ? 2 : 1) << withId->getParameterID();
    }
}

TEST_F (ParameterLayoutTest, FiveGroupsWithTheirParameters)
{
    // Only direct subgroups and each group's direct parameters are counted, so a nested group
    // would change these numbers.
    const auto& groups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 5);

    const std::pair<const char*, const char*> expected[] = {
        { "global", "Global" }, { "band0", "Band 1 (Sub)" }, { "band1", "Band 2 (Low)" },
        { "band2", "Band 3 (Mid)" }, { "band3", "Band 4 (High)" },
    };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (groups[i]->getID(), juce::String (expected[i].first));
        EXPECT_EQ (groups[i]->getName(), juce::String (expected[i].second));
        EXPECT_EQ (groups[i]->getSeparator(), juce::String ("|"));
        EXPECT_EQ (groups[i]->getParameters (false).size(), i == 0 ? 11 : 41);
    }
}

TEST_F (ParameterLayoutTest, DefaultTextsUseTheParameterTypes)
{
    // Each text comes from the parameter's own formatter. That is why mix shows two decimals,
    // attack one, crossovers none, and switches or choices show a label.
    const std::pair<const char*, const char*> table[] = {
        { "mix", "1.00" }, { "swing", "0.00" }, { "attack", "5.0" }, { "release", "5.0" },
        { "crossover_1", "120" }, { "freq_high", "20000" }, { "steps", "16" }, { "rate", "1/16" },
        { "band0_rate", "Global" }, { "band0_enable", "On" }, { "band0_euc_on", "Off" },
        { "band1_depth", "1.00" }, { "step_b2_s5", "0.00" },
    };
    for (const auto& [id, text] : table)
        EXPECT_EQ (processor.apvts.getParameter (id)->getCurrentValueAsText(), juce::String (text)) << id;
}

TEST_F (ParameterLayoutTest, CrossoversAreStoredAsSetWithoutReordering)
{
    // A lower crossover may be set above a higher one. The stored raw values stay as given and are
    // not swapped.
    auto* c1 = processor.apvts.getParameter ("crossover_1");
    auto* c2 = processor.apvts.getParameter ("crossover_2");
    c1->setValueNotifyingHost (c1->convertTo0to1 (3000.0f));
    c2->setValueNotifyingHost (c2->convertTo0to1 (200.0f));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("crossover_1")->load(), 3000.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("crossover_2")->load(), 200.0f);
}
