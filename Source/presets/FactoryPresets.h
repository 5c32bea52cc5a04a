#pragma once

#include <juce_core/juce_core.h>

// The twelve factory preset names; index = factory preset index = host program number.
extern const juce::StringArray factoryPresetNames;
