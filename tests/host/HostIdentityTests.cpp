// What a DAW sees of the built module: identity, parameters, programs, buses, processing.
#include "HostParameters.h"

#include <gtest/gtest.h>

#include <cmath>

// Compares the scanned module description with the expected identity; isInstrument false is what
// makes a host list it as an effect rather than an instrument.
TEST (HostIdentity, ModuleDescribesOneStereoEffect)
{
    const auto d = host::describePlugin();
    EXPECT_EQ (d.name, juce::String ("Quorvane"));
    EXPECT_EQ (d.manufacturerName, juce::String ("Varnholt Audio"));
    EXPECT_EQ (d.version, juce::String ("1.16.2"));
    EXPECT_EQ (d.category, juce::String ("Fx"));
    EXPECT_EQ (d.pluginFormatName, juce::String ("VST3"));
    EXPECT_FALSE (d.isInstrument);
}

TEST (HostIdentity, InstanceReportsItsAudioProperties)
{
    auto plugin = host::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), juce::String ("Quorvane"));
    // Zero latency and zero tail mean a host adds no delay compensation and stops processing as
    // soon as input ends.
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
}

TEST (HostIdentity, ParametersWithNamesAndDefaultTexts)
{
    auto plugin = host::loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto& params = plugin->getParameters();
    // The plug-in's 175, plus the bypass and program-change parameters JUCE's VST3 client adds.
    ASSERT_EQ (params.size(), 177);

    // Each row gives a parameter index, its full name and the text of its default value.
    struct Row { int index; const char* name; const char* text; };
    const Row table[] = {
        { 0, "Mix", "1.00" },
        { 1, "Steps", "16" },
        { 2, "Rate", "1/16" },
        { 3, "Swing", "0.00" },
        { 4, "Attack", "5.0" },
        { 5, "Release", "5.0" },
        { 6, "Crossover 1 (Sub|Low)", "120" },
        { 8, "Crossover 3 (Mid|High)", "4000" },
        { 9, "Freq Low", "20" },
        { 10, "Freq High", "20000" },
        { 11, "Band 1 (Sub) Enable", "On" },
        { 13, "Band 1 (Sub) Rate", "Global" },
        { 14, "Band 1 (Sub) Euclidean", "Off" },
        { 20, "B1 Step 1", "0.00" },
        { 98, "Band 3 (Mid) Euc Pulses", "8" },
        { 174, "B4 Step 32", "0.00" },
    };
    // Checks both the default's text and the current value's text, so a freshly loaded instance
    // must already sit at every listed default.
    for (const auto& row : table)
    {
        auto* p = params[row.index];
        EXPECT_EQ (p->getName (256), juce::String (row.name)) << row.index;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 256), juce::String (row.text)) << row.name;
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (row.text)) << row.name;
    }

    // The bypass must be the very object the host gets from getBypassParameter, not just one named
    // "Bypass".
    EXPECT_EQ (params[175]->getName (256), juce::String ("Bypass"));
    EXPECT_EQ (params[175], plugin->getBypassParameter());
    EXPECT_EQ (params[176]->getName (256), juce::String ("Program"));
}

TEST (HostIdentity, TwelveProgramsNamedAfterTheFactoryPresets)
{
    auto plugin = host::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 12);
    EXPECT_EQ (plugin->getProgramName (0), juce::String ("Init"));
    EXPECT_EQ (plugin->getProgramName (7), juce::String ("Hi-Hat Chop"));
    EXPECT_EQ (plugin->getProgramName (11), juce::String ("Triplet Bounce"));
    // A fresh instance starts on program 0, "Init".
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
}

namespace
{
// Returns false at the first NaN or infinity in any channel.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace

TEST (HostIdentity, ProcessesHundredsOfBlocksAtOddRatesAndSizes)
{
    // Block sizes include a single sample and 333, which is not a power of two, at rates from 8
    // kHz to 192 kHz.
    const std::pair<double, int> configs[] = {
        { 44100.0, 512 }, { 48000.0, 1 }, { 96000.0, 1024 }, { 22050.0, 64 }, { 8000.0, 333 }, { 192000.0, 4096 },
    };
    // A fixed seed makes the noise, and so any failing block, repeat from run to run.
    juce::Random random (42);

    for (const auto& [rate, size] : configs)
    {
        // Labels each failure with its configuration, for example "48000 Hz, 1 samples".
        SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (size) + " samples");
        // Each configuration gets a new instance prepared at its own rate and block size.
        auto plugin = host::loadPlugin (rate, size);
        ASSERT_NE (plugin, nullptr);

        juce::AudioBuffer<float> buffer (2, size);
        juce::MidiBuffer midi;
        // 300 blocks is only 300 samples at a block size of 1, but about 6.4 seconds at 192000 Hz
        // with 4096-sample blocks.
        for (int block = 0; block < 300; ++block)
        {
            host::fillWithNoise (buffer, random, 1.0f);
            plugin->processBlock (buffer, midi);
            // A failing ASSERT ends the whole test, so the configurations after it are not run.
            ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        }
        plugin->releaseResources();
    }
}
