#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "ParameterLayout.h"
#include "engine/StepSequencer.h"
#include "presets/PresetManager.h"

#include <array>
#include <atomic>
#include <cstdint>

class QuorvaneAudioProcessor : public juce::AudioProcessor
{
public:
    QuorvaneAudioProcessor();
    ~QuorvaneAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Shared with the editor: parameters, presets, and the playhead snapshot the audio thread
    // publishes for it.
    juce::AudioProcessorValueTreeState apvts;
    VarnholtPresetManager presetManager;

    std::array<std::atomic<int>, quorvane::ids::numBands> currentStep {};
    std::atomic<bool> hasSignal { false };

    // Written by the page (message thread) and by the host's state calls (any thread).
    std::atomic<bool> tooltipsEnabled { false };

private:
    friend struct QuorvaneProcessorTestAccess;

    struct BandParameters
    {
        std::atomic<float>* enable = nullptr;
        std::atomic<float>* depth = nullptr;
        std::atomic<float>* rate = nullptr;
        std::atomic<float>* eucOn = nullptr;
        std::atomic<float>* eucSteps = nullptr;
        std::atomic<float>* eucPulses = nullptr;
        std::atomic<float>* eucOffset = nullptr;
        std::atomic<float>* phaseOffset = nullptr;
        std::atomic<float>* steps = nullptr;
        std::atomic<float>* step[quorvane::ids::maxSteps];
    };

    struct BandEnvelope
    {
        float current = 1.0f;
        float target = 1.0f;
        float attackStep = 0.0f;
        float releaseStep = 0.0f;
    };

    struct EuclideanSettings
    {
        int steps = 0;
        int pulses = 0;
        int offset = 0;
    };

    // What a host block decides once at its start, whatever parts it is processed in: the mix,
    // the clock, and each band's grid and playing step.
    struct BlockDecision
    {
        float mix = 1.0f;
        float swing = 0.0f;
        bool clockRuns = false;
        bool sequencing = false;     // the clock runs and signal is present: steps advance
        double position = 0.0;       // song position of the block's first sample
        double beatsPerSample = 0.0;
        std::array<int, quorvane::ids::numBands> rateIndex {}, stepCount {}, lastStep {};
    };

    // Reads and applies the parameters, tests the whole block for signal, picks the clock and
    // publishes the block-start steps.
    BlockDecision beginBlock (const juce::AudioBuffer<float>&);

    // One part of a block, at most the prepared size, starting offsetInBlock samples into it.
    void processPart (juce::AudioBuffer<float>&, int offsetInBlock, BlockDecision&);

    int getStepIndex (double positionInBeats, int stepCount, int rateIndex, float swing) const;
    float getTargetGainForBand (int band, int step, int stepCount) const;
    void updateEuclideanPatterns();
    static quorvane::engine::EuclideanPattern generateEuclideanPattern (int steps, int pulses, int offset);
    void updateCrossoverFrequencies();

    void initialiseFactoryPresets();
    void applyFactoryPreset (int index);

    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* stepsParam = nullptr;
    std::atomic<float>* rateParam = nullptr;
    std::atomic<float>* swingParam = nullptr;
    std::atomic<float>* attackParam = nullptr;
    std::atomic<float>* releaseParam = nullptr;
    std::atomic<float>* crossover1Param = nullptr;
    std::atomic<float>* crossover2Param = nullptr;
    std::atomic<float>* crossover3Param = nullptr;
    std::array<BandParameters, quorvane::ids::numBands> bandParams;

    juce::dsp::LinkwitzRileyFilter<float> crossoverSplit;
    juce::dsp::LinkwitzRileyFilter<float> crossoverLow;
    juce::dsp::LinkwitzRileyFilter<float> crossoverHigh;
    // No wet latency is ever set, so the dry path needs no delay line: with a capacity of 0 JUCE
    // copies the dry block instead of running it through a zero-length fractional delay, which
    // gives the same samples at a fraction of the cost.
    juce::dsp::DryWetMixer<float> dryWetMixer { 0 };

    std::array<BandEnvelope, quorvane::ids::numBands> envelopes {};
    std::array<float, quorvane::ids::numBands> smoothedGain { 1.0f, 1.0f, 1.0f, 1.0f };
    float smoothingCoefficient = 0.0f;
    std::uint8_t euclideanPatterns[quorvane::ids::numBands][quorvane::ids::maxSteps] {};
    double lastPpqPosition = -1.0;

    std::array<float, 3> lastCrossover { 0.0f, 0.0f, 0.0f };
    std::array<EuclideanSettings, quorvane::ids::numBands> lastEuclid {};
    std::array<int, quorvane::ids::numBands> lastBandSteps {};
    float lastAttackMs = -1.0f;
    float lastReleaseMs = -1.0f;
    double sampleRate = 44100.0;
    int preparedBlockSize = 0;   // 0 until prepareToPlay: nothing is processed before it

    // Set by the host's program calls, read by whichever thread asks.
    std::atomic<int> currentProgram { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessor)
};
