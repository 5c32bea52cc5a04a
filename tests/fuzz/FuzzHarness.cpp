/*
 * Sets the process up once for fuzzing and supplies the processor and checks both targets share.
 * initialiseOnce makes the private HOME, arranges its removal at exit and creates the JUCE
 * initialiser, so it must run before any processor is built. ProcessorUnderTest records a start
 * state in its constructor. startInput restores that state before an input only when the previous
 * input did not report itself unchanged, and checkSound then verifies every parameter and one
 * rendered block. Every check goes through require, which traps so the fuzzer keeps the input.
 */
#include "FuzzHarness.h"
#include "SeedStates.h"
#include "../common/FreshHome.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzing
{
namespace
{
// Set by initialiseOnce before the atexit registration, so, as a static constructed earlier, it is
// destroyed only after removeHome has run.
std::string homeToRemove;

// Lives until the process exits: libFuzzer ends it with exit(), never by returning, while the
// processors still exist.
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;

void removeHome()
{
    // The error_code overload reports failures in ignored instead of throwing filesystem_error
    // during exit.
    std::error_code ignored;
    std::filesystem::remove_all (homeToRemove, ignored);
}
} // namespace

juce::File initialiseOnce()
{
    const auto home = testmain::useFreshHome ("quorvane-fuzz-home");
    // useFreshHome signals failure with a default File, whose path is empty.
    if (home.getFullPathName().isEmpty())
    {
        std::perror ("mkdtemp");
        std::exit (1);
    }
    homeToRemove = home.getFullPathName().toStdString();
    std::atexit (removeHome);

    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    return home;
}

void require (bool condition, const char* what)
{
    if (condition)
        return;

    // The message goes out before the trap so the crash log names the failed check.
    std::fprintf (stderr, "==quorvane-fuzz== check failed: %s\n", what);
    __builtin_trap();
}

juce::MemoryBlock stateOf (QuorvaneAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

std::vector<float> valuesOf (QuorvaneAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

bool sameValues (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;

    // Absolute tolerance per element: 0.5 and 0.5000004 match, 0.5 and 0.500002 do not.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-6f)
            return false;

    return true;
}

ProcessorUnderTest::ProcessorUnderTest()
    : processor (std::make_unique<QuorvaneAudioProcessor>()), block (2, 64)
{
    // Hand edits first, so the start state is non-default and a restore has something of the last
    // input to overwrite.
    applyHandEdits (*processor);
    startState = stateOf (*processor);
    // Later comparisons use the blob read back after one restore, not the first save, so every
    // check compares a save made after a restore with another such save.
    processor->setStateInformation (startState.getData(), (int) startState.getSize());
    startStateRead = stateOf (*processor);
}

QuorvaneAudioProcessor& ProcessorUnderTest::startInput()
{
    // Serialising the state costs most of an input's time: skipped when there is nothing to undo.
    if (changed)
    {
        processor->setStateInformation (startState.getData(), (int) startState.getSize());
        require (stateOf (*processor) == startStateRead, "restoring the start state kept something of the last input");
    }
    // Set before the input runs and cleared only by stateIsUnchanged, so an input that never calls
    // it always causes a restore next time.
    changed = true;

    // The audio path starts afresh too, so an input replays the same way on its own.
    processor->prepareToPlay (48000.0, block.getNumSamples());
    return *processor;
}

void ProcessorUnderTest::checkSound()
{
    for (auto* parameter : processor->getParameters())
    {
        const auto normalised = parameter->getValue();
        require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f,
                 "a normalised parameter value is not finite or outside 0...1");

        // Only ranged parameters have a plain range to check; any other parameter gets just the
        // normalised check.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            // The raw value is read from the value tree state's atomic, the copy the audio thread
            // reads, not from the parameter object.
            const auto raw = processor->apvts.getRawParameterValue (ranged->getParameterID())->load();
            require (std::isfinite (raw) && raw >= range.start && raw <= range.end,
                     "a parameter's plain value is not finite or outside its range");
        }
    }

    // Fixed seed: every input renders the same noise in -1...1, so a failure replays exactly.
    juce::Random random (1);
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    // midi is never filled, so the block is processed with no MIDI events.
    processor->processBlock (block, midi);

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            require (std::isfinite (block.getSample (channel, i)), "a rendered sample is not finite");
}
} // namespace fuzzing
