#include "FactoryPresets.h"
#include "PluginProcessor.h"

const juce::StringArray factoryPresetNames {
    "Init", "Classic Sidechain", "Trance Gate 16th", "Dubstep Pulse", "Ambient Shimmer", "Polymetric Machine",
    "Bass Foundation", "Hi-Hat Chop", "Phase Cascade", "Euclidean Groove", "Half-Time Feel", "Triplet Bounce"
};

// TODO: the factory presets' contents and their installation into the Factory folder.
void QuorvaneAudioProcessor::applyFactoryPreset (int) {}
void QuorvaneAudioProcessor::initialiseFactoryPresets() {}
