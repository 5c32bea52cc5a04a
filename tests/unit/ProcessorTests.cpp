/*
 * Checks the processor's fixed identity, its program list, its bus layouts and the state it has
 * before any audio runs, reaching private pointers through QuorvaneProcessorTestAccess. Each test
 * builds its own processor, so nothing carries over from one test to the next. The last test
 * builds two processors and shows that parameters, tooltips, steps, program number and preset
 * manager all belong to one instance.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

TEST (Processor, IdentityAndCapabilities)
{
    QuorvaneAudioProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Quorvane"));
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
}

TEST (Processor, ProgramsAreTheFactoryPresetNames)
{
    QuorvaneAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 12);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // Indices outside 0 to 11, such as -1, 12 and 1000, must give an empty name rather than fail.
    const std::pair<int, const char*> names[] = {
        { 0, "Init" }, { 1, "Classic Sidechain" }, { 2, "Trance Gate 16th" }, { 3, "Dubstep Pulse" },
        { 4, "Ambient Shimmer" }, { 5, "Polymetric Machine" }, { 6, "Bass Foundation" }, { 7, "Hi-Hat Chop" },
        { 8, "Phase Cascade" }, { 9, "Euclidean Groove" }, { 10, "Half-Time Feel" }, { 11, "Triplet Bounce" },
        { -1, "" }, { 12, "" }, { 1000, "" },
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ (p.getProgramName (index), juce::String (name)) << index;
}

TEST (Processor, SelectingAProgramOnlyRecordsItsNumber)
{
    QuorvaneAudioProcessor p;
    std::vector<float> before;
    for (auto* param : p.getParameters())
        before.push_back (param->getValue());

    p.setCurrentProgram (5);
    EXPECT_EQ (p.getCurrentProgram(), 5);
    // Both calls use out-of-range numbers and are ignored, so the recorded program stays 5.
    p.setCurrentProgram (12);
    p.setCurrentProgram (-1);
    EXPECT_EQ (p.getCurrentProgram(), 5);

    // The rename is refused, so the factory name stays.
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), juce::String ("Init"));

    // Selecting a program loads nothing: every parameter keeps its value, and the preset name
    // stays "Default".
    for (int i = 0; i < p.getParameters().size(); ++i)
        EXPECT_EQ (p.getParameters()[i]->getValue(), before[(size_t) i]) << i;
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), juce::String ("Default"));
}

TEST (Processor, StereoBusesThatAcceptOtherLayouts)
{
    QuorvaneAudioProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (p.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // Mono in and mono out is accepted, although both buses default to stereo.
    EXPECT_TRUE (p.checkBusesLayoutSupported (mono));
}

TEST (Processor, FreshStateBeforeAnyAudio)
{
    QuorvaneAudioProcessor p;
    const auto pointers = QuorvaneProcessorTestAccess::cachedPointers (p);
    // There are nine global pointers plus forty-one for each of four bands, so 9 + 164 = 173.
    ASSERT_EQ (pointers.size(), 9u + 4u * 41u);
    for (size_t i = 0; i < pointers.size(); ++i)
        EXPECT_NE (pointers[i], nullptr) << i;

    for (auto& step : p.currentStep)
        EXPECT_EQ (step.load(), 0);
    EXPECT_FALSE (p.hasSignal.load());
    EXPECT_FALSE (p.tooltipsEnabled.load());
}

TEST (Processor, CachedPointersFollowTheirParameters)
{
    QuorvaneAudioProcessor p;
    const auto pointers = QuorvaneProcessorTestAccess::cachedPointers (p);

    // The pointers are in layout order without freq_low / freq_high (positions 9 and 10).
    for (size_t i = 0; i < pointers.size(); ++i)
    {
        // For example, i = 8 gives position 8 and i = 9 gives position 11, stepping over the two
        // parameters at 9 and 10.
        const int position = i < 9 ? (int) i : (int) i + 2;
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[position]);
        ASSERT_NE (param, nullptr);
        // This compares addresses, not values: each cached pointer must be the very atomic that
        // the state tree hands out for that ID.
        EXPECT_EQ (pointers[i], p.apvts.getRawParameterValue (param->getParameterID())) << param->getParameterID();
    }
}

TEST (Processor, TwoInstancesAreIndependent)
{
    QuorvaneAudioProcessor a, b;
    a.apvts.getParameter ("mix")->setValueNotifyingHost (0.25f);
    a.tooltipsEnabled = true;
    a.currentStep[2] = 7;
    a.setCurrentProgram (3);

    // b still holds the value of a fresh instance, so the change made to a did not reach it.
    EXPECT_FLOAT_EQ (b.apvts.getParameter ("mix")->getValue(), 1.0f);
    EXPECT_FALSE (b.tooltipsEnabled.load());
    EXPECT_EQ (b.currentStep[2].load(), 0);
    EXPECT_EQ (b.getCurrentProgram(), 0);
    // Distinct addresses show that each processor owns its own preset manager.
    EXPECT_NE (&a.presetManager, &b.presetManager);
}
