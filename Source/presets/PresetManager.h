#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

// Saves, loads, lists and deletes the JSON preset files under <home>/Library/<plugin>/Presets,
// keeps the current preset name and builds/reads the host's state document.
class VarnholtPresetManager
{
public:
    VarnholtPresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& pluginName);

    juce::File getPresetsDirectory() const;
    bool isFactoryPreset (const juce::String& name) const;

    juce::var createPresetJson() const;
    bool applyPresetJson (const juce::var& document);

    bool savePreset (const juce::String& name);
    bool loadPreset (const juce::String& name);
    bool loadPresetFromFile (const juce::File& file);
    bool deletePreset (const juce::String& name);

    juce::StringArray getPresetList() const;
    // The neighbouring preset in the list that loads, skipping any that does not; the current
    // name when none does. Loads nothing.
    juce::String selectNextPreset() const;
    juce::String selectPreviousPreset() const;
    juce::String getCurrentPresetName() const;

    std::unique_ptr<juce::XmlElement> createStateXml() const;
    void restoreStateFromXml (const juce::XmlElement* root);

    // Optional hooks for state that is not a parameter; nothing in this plug-in sets them.
    std::function<juce::var()> getCustomState;
    std::function<void (const juce::var&)> setCustomState;

private:
    juce::File factoryFolder() const;
    juce::File userFolder() const;
    std::optional<juce::File> userFileFor (const juce::String& name) const;   // logs a name it refuses
    std::optional<juce::File> presetFileFor (const juce::String& name) const;  // the Factory file wins
    bool canLoad (const juce::String& name) const;                             // as loadPreset would, applying nothing
    juce::String neighbourInList (int direction) const;
    void setCurrentPresetName (const juce::String& name);

    juce::AudioProcessorValueTreeState& apvts;
    juce::String pluginName;

    // Read and written by the message thread and by the host's state calls on their own thread.
    juce::String currentPresetName { "Default" };
    mutable juce::CriticalSection currentPresetNameLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnholtPresetManager)
};
