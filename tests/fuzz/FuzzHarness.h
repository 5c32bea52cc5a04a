#pragma once

// What both fuzz targets share: JUCE set up once with HOME in a folder of its own, a processor
// that lives across inputs and starts every input from the same state, and the checks every
// input must pass. A failed check traps, so libFuzzer keeps the input as a crash.
#include "PluginProcessor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// libFuzzer's entry points, which each target defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzzing
{
// Initialises JUCE and points HOME at a fresh temporary folder (removed at exit), so the
// presets the processor writes never touch the real home. Call once, from LLVMFuzzerInitialize.
juce::File initialiseOnce();

// Stops the fuzzer with the input kept as a crash when condition is false.
void require (bool condition, const char* what);

// The processor's host state, as the host would store it.
juce::MemoryBlock stateOf (QuorvaneAudioProcessor& processor);

// The normalised value of every parameter, in list order.
std::vector<float> valuesOf (QuorvaneAudioProcessor& processor);

// Two value lists that differ by no more than the float rounding of a save and a load.
bool sameValues (const std::vector<float>& a, const std::vector<float>& b);

// A prepared processor in a known, non-default state that every input starts from.
class ProcessorUnderTest
{
public:
    ProcessorUnderTest();

    // Brings the processor back to the start state for the next input, unless the last input
    // left it there, and checks that a restore of that state leaves nothing of the last input.
    QuorvaneAudioProcessor& startInput();

    // The processor's host state after startInput().
    const juce::MemoryBlock& stateAtStart() const { return startStateRead; }

    // Tells startInput() that this input ended with the state it started with.
    void stateIsUnchanged() { changed = false; }

    // Every parameter finite and inside its range, and a block of audio still renders to
    // finite samples: nothing a document sets may reach the audio thread as garbage.
    void checkSound();

private:
    std::unique_ptr<QuorvaneAudioProcessor> processor;
    juce::MemoryBlock startState, startStateRead;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    bool changed = false;
};
} // namespace fuzzing
