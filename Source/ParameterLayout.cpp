/*
 * Builds every parameter identifier and the host's parameter tree: one global group of eleven
 * parameters, then one group per band with nine band settings followed by maxSteps step levels.
 * The processor and the editor look parameters up through the same id helpers, so the strings
 * built here must match those registered in the layout. The order of the addChild calls sets the
 * order in which the host lists the parameters.
 */
#include "ParameterLayout.h"
#include "PluginProcessor.h"

namespace quorvane::ids
{
// Maps each band setting to the suffix that bandParamId appends. The switch names every
// enumerator, so the trailing empty string is reached only for a value cast from outside the enum.
const char* bandSettingSuffix (BandSetting setting)
{
    switch (setting)
    {
        case BandSetting::enable:      return "enable";
        case BandSetting::depth:       return "depth";
        case BandSetting::rate:        return "rate";
        case BandSetting::eucOn:       return "euc_on";
        case BandSetting::eucSteps:    return "euc_steps";
        case BandSetting::eucPulses:   return "euc_pulses";
        case BandSetting::eucOffset:   return "euc_offset";
        case BandSetting::phaseOffset: return "phase_offset";
        case BandSetting::steps:       return "steps";
    }
    return "";
}

const char* bandName (int band)
{
    // Indexed by band number, from 0 (lowest band) to numBands - 1.
    static constexpr const char* names[numBands] { "Sub", "Low", "Mid", "High" };
    // isPositiveAndBelow rejects negative bands and bands of numBands or more, so bandName (4) and
    // bandName (-1) both give an empty name.
    return juce::isPositiveAndBelow (band, numBands) ? names[band] : "";
}

juce::String bandParamId (int band, BandSetting setting)
{
    // Band numbers are zero-based, unlike the display names. For example band 0 with phaseOffset
    // gives "band0_phase_offset".
    return "band" + juce::String (band) + "_" + bandSettingSuffix (setting);
}

juce::String stepParamId (int band, int step)
{
    // Both numbers are zero-based: band 1, step 0 gives "step_b1_s0", which the layout shows as
    // "B2 Step 1".
    return "step_b" + juce::String (band) + "_s" + juce::String (step);
}

juce::StringArray noteRateNames()
{
    // The processor truncates the global Rate value to an index into this order, so reordering the
    // entries changes what saved values mean. Default index 4 is "1/16".
    return { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T", "1/4D", "1/8D" };
}

juce::StringArray bandRateNames()
{
    auto names = noteRateNames();
    // Inserting at the front shifts every note rate up by one in a band's list: band choice 0 is
    // "Global" and band choice 5 is "1/16".
    names.insert (0, "Global");
    return names;
}
} // namespace quorvane::ids

namespace
{
using namespace quorvane::ids;

juce::ParameterID pid (const juce::String& id, int versionHint = 1)
{
    // Every id gets version hint 1 unless the caller passes another.
    return { id, versionHint };
}

juce::NormalisableRange<float> range (float start, float end, float interval, float skew)
{
    return { start, end, interval, skew };
}

juce::NormalisableRange<float> frequencyRange()
{
    // Covers 20 Hz to 20 kHz in 1 Hz steps. A skew below 1 gives the low frequencies more of the
    // control's travel.
    return range (20.0f, 20000.0f, 1.0f, 0.3f);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout QuorvaneAudioProcessor::createParameterLayout()
{
    using Float = juce::AudioParameterFloat;
    using Int = juce::AudioParameterInt;
    using Choice = juce::AudioParameterChoice;
    using Bool = juce::AudioParameterBool;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto global = std::make_unique<juce::AudioProcessorParameterGroup> ("global", "Global", "|");
    global->addChild (std::make_unique<Float> (pid (mix), "Mix", range (0.0f, 1.0f, 0.01f, 1.0f), 1.0f));
    // Steps is the only parameter registered with version hint 2. Its range is 2 to 32 steps,
    // default 16.
    global->addChild (std::make_unique<Int> (pid (steps, 2), "Steps", 2, 32, 16));
    global->addChild (std::make_unique<Choice> (pid (rate), "Rate", noteRateNames(), 4));
    global->addChild (std::make_unique<Float> (pid (swing), "Swing", range (0.0f, 1.0f, 0.01f, 1.0f), 0.0f));
    // Attack and release run from 0 to 500 ms, but the processor treats anything under 2 ms as 2
    // ms.
    global->addChild (std::make_unique<Float> (pid (attack), "Attack", range (0.0f, 500.0f, 0.1f, 0.4f), 5.0f));
    global->addChild (std::make_unique<Float> (pid (release), "Release", range (0.0f, 500.0f, 0.1f, 0.4f), 5.0f));
    // The defaults rise from Sub|Low to Mid|High, but the three values are free and may cross each
    // other.
    global->addChild (std::make_unique<Float> (pid (crossover1), "Crossover 1 (Sub|Low)", frequencyRange(), 120.0f));
    global->addChild (std::make_unique<Float> (pid (crossover2), "Crossover 2 (Low|Mid)", frequencyRange(), 500.0f));
    global->addChild (std::make_unique<Float> (pid (crossover3), "Crossover 3 (Mid|High)", frequencyRange(), 4000.0f));
    global->addChild (std::make_unique<Float> (pid (freqLow), "Freq Low", frequencyRange(), 20.0f));
    global->addChild (std::make_unique<Float> (pid (freqHigh), "Freq High", frequencyRange(), 20000.0f));
    layout.add (std::move (global));

    for (int b = 0; b < numBands; ++b)
    {
        const auto groupId = "band" + juce::String (b);
        // For b = 0 this gives "Band 1 (Sub)". Each band parameter's name starts with it, so the
        // names stay distinct in a host's flat list.
        const auto groupName = "Band " + juce::String (b + 1) + " (" + bandName (b) + ")";
        const auto id = [b] (BandSetting s) { return pid (bandParamId (b, s)); };

        auto group = std::make_unique<juce::AudioProcessorParameterGroup> (groupId, groupName, "|");
        group->addChild (std::make_unique<Bool> (id (BandSetting::enable), groupName + " Enable", true));
        group->addChild (std::make_unique<Float> (id (BandSetting::depth), groupName + " Depth", range (0.0f, 1.0f, 0.01f, 1.0f), 1.0f));
        // Default 0 selects "Global", the first entry of bandRateNames.
        group->addChild (std::make_unique<Choice> (id (BandSetting::rate), groupName + " Rate", bandRateNames(), 0));
        group->addChild (std::make_unique<Bool> (id (BandSetting::eucOn), groupName + " Euclidean", false));
        group->addChild (std::make_unique<Int> (id (BandSetting::eucSteps), groupName + " Euc Steps", 1, 32, 16));
        group->addChild (std::make_unique<Int> (id (BandSetting::eucPulses), groupName + " Euc Pulses", 1, 32, 8));
        // Both offsets run from 0 to 31, one value per position in a pattern of up to maxSteps
        // steps.
        group->addChild (std::make_unique<Int> (id (BandSetting::eucOffset), groupName + " Euc Offset", 0, 31, 0));
        group->addChild (std::make_unique<Int> (id (BandSetting::phaseOffset), groupName + " Phase Offset", 0, 31, 0));
        // Unlike the global Steps parameter, whose minimum is 2, a band's step count can be 0,
        // which is also its default.
        group->addChild (std::make_unique<Int> (id (BandSetting::steps), groupName + " Steps", 0, 32, 0));

        // Each band gets one level per step, from 0 to 1 and defaulting to 0. The ids are
        // zero-based, while the display names count from 1.
        for (int s = 0; s < maxSteps; ++s)
            group->addChild (std::make_unique<Float> (pid (stepParamId (b, s)),
                                                      "B" + juce::String (b + 1) + " Step " + juce::String (s + 1),
                                                      range (0.0f, 1.0f, 0.01f, 1.0f), 0.0f));

        layout.add (std::move (group));
    }

    return layout;
}
