#pragma once

#include "PluginProcessor.h"

#include <functional>

namespace fuzzing
{
// Sets every parameter to a value of its own, away from the defaults, and turns tooltips on:
// a state only a user's hand makes.
void applyHandEdits (QuorvaneAudioProcessor& processor);

// Puts a processor through the states a user reaches: the defaults, each factory preset, and
// hand edits. Calls visit with a short name after each.
void visitSeedStates (QuorvaneAudioProcessor& processor,
                      const std::function<void (const juce::String& name)>& visit);
} // namespace fuzzing
