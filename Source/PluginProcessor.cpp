#include "PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "editor/PluginEditor.h"

using namespace quorvane::ids;

QuorvaneAudioProcessor::QuorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout()),
      presetManager (apvts, "Quorvane")
{
    mixParam = apvts.getRawParameterValue (mix);
    stepsParam = apvts.getRawParameterValue (steps);
    rateParam = apvts.getRawParameterValue (rate);
    swingParam = apvts.getRawParameterValue (swing);
    attackParam = apvts.getRawParameterValue (attack);
    releaseParam = apvts.getRawParameterValue (release);
    crossover1Param = apvts.getRawParameterValue (crossover1);
    crossover2Param = apvts.getRawParameterValue (crossover2);
    crossover3Param = apvts.getRawParameterValue (crossover3);

    for (int b = 0; b < numBands; ++b)
    {
        auto& p = bandParams[(size_t) b];
        const auto raw = [this, b] (BandSetting s) { return apvts.getRawParameterValue (bandParamId (b, s)); };
        p.enable = raw (BandSetting::enable);
        p.depth = raw (BandSetting::depth);
        p.rate = raw (BandSetting::rate);
        p.eucOn = raw (BandSetting::eucOn);
        p.eucSteps = raw (BandSetting::eucSteps);
        p.eucPulses = raw (BandSetting::eucPulses);
        p.eucOffset = raw (BandSetting::eucOffset);
        p.phaseOffset = raw (BandSetting::phaseOffset);
        p.steps = raw (BandSetting::steps);

        for (int s = 0; s < maxSteps; ++s)
            p.step[s] = apvts.getRawParameterValue (stepParamId (b, s));
    }

    initialiseFactoryPresets();
}

QuorvaneAudioProcessor::~QuorvaneAudioProcessor() = default;

const juce::String QuorvaneAudioProcessor::getName() const { return "Quorvane"; }

// TODO: the band split, the step sequencing and the envelopes; audio passes through unchanged.
void QuorvaneAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    setLatencySamples (0);
}

void QuorvaneAudioProcessor::releaseResources() {}

void QuorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
}

int QuorvaneAudioProcessor::getStepIndex (double, int, int, float) const { return 0; }
float QuorvaneAudioProcessor::getTargetGainForBand (int, int, int) const { return 1.0f; }
void QuorvaneAudioProcessor::updateEuclideanPatterns() {}
void QuorvaneAudioProcessor::updateCrossoverFrequencies() {}

double QuorvaneAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorvaneAudioProcessor::acceptsMidi() const { return false; }
bool QuorvaneAudioProcessor::producesMidi() const { return false; }

// TODO: the web editor; until then hosts get JUCE's generic parameter editor.
juce::AudioProcessorEditor* QuorvaneAudioProcessor::createEditor()
{
    return new QuorvaneAudioProcessorEditor (*this);
}

bool QuorvaneAudioProcessor::hasEditor() const { return true; }

int QuorvaneAudioProcessor::getNumPrograms() { return factoryPresetNames.size(); }
int QuorvaneAudioProcessor::getCurrentProgram() { return currentProgram.load(); }

void QuorvaneAudioProcessor::setCurrentProgram (int index)
{
    if (juce::isPositiveAndBelow (index, getNumPrograms()))
        currentProgram.store (index);
}

const juce::String QuorvaneAudioProcessor::getProgramName (int index)
{
    return factoryPresetNames[index];
}

void QuorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

// TODO: the state document (parameters, current preset name, tooltip setting).
void QuorvaneAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void QuorvaneAudioProcessor::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvaneAudioProcessor();
}
