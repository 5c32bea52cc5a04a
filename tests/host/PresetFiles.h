#pragma once

#include "EditorHarness.h"

#include <initializer_list>
#include <map>

// The plug-in's preset folders in the test host's home, as the editor tests look at them.
namespace host
{
inline juce::File presetsFolder() { return homeFolder().getChildFile ("Library/Quorvane/Presets"); }
inline juce::File userPresetsFolder() { return presetsFolder().getChildFile ("User"); }

// The factory presets in the order the preset list gives them.
inline const juce::StringArray factoryPresetList { "Ambient Shimmer", "Bass Foundation", "Classic Sidechain", "Dubstep Pulse",
                                                   "Euclidean Groove", "Half-Time Feel", "Hi-Hat Chop", "Init", "Phase Cascade",
                                                   "Polymetric Machine", "Trance Gate 16th", "Triplet Bounce" };

inline bool factoryPresetsInstalled()
{
    return presetsFolder().getChildFile ("Factory").findChildFiles (juce::File::findFiles, false, "*.json").size() == 12;
}

// Every file under the folders with its contents, to see what was touched.
inline std::map<juce::String, juce::String> snapshot (std::initializer_list<juce::File> folders)
{
    std::map<juce::String, juce::String> files;
    for (const auto& folder : folders)
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
            files[f.getFullPathName()] = f.loadFileAsString();
    return files;
}
} // namespace host
