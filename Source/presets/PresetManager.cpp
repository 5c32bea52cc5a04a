#include "PresetManager.h"

// TODO: preset files, preset list and the state document are not implemented yet; every
// operation below reports failure or nothing.

VarnholtPresetManager::VarnholtPresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& name)
    : apvts (state), pluginName (name)
{
}

juce::File VarnholtPresetManager::getPresetsDirectory() const
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Library")
        .getChildFile (pluginName)
        .getChildFile ("Presets");
}

bool VarnholtPresetManager::isFactoryPreset (const juce::String&) const { return false; }
juce::var VarnholtPresetManager::createPresetJson() const { return {}; }
bool VarnholtPresetManager::applyPresetJson (const juce::var&) { return false; }
bool VarnholtPresetManager::savePreset (const juce::String&) { return false; }
bool VarnholtPresetManager::loadPreset (const juce::String&) { return false; }
bool VarnholtPresetManager::loadPresetFromFile (const juce::File&) { return false; }
bool VarnholtPresetManager::deletePreset (const juce::String&) { return false; }
juce::StringArray VarnholtPresetManager::getPresetList() const { return {}; }
juce::String VarnholtPresetManager::selectNextPreset() const { return currentPresetName; }
juce::String VarnholtPresetManager::selectPreviousPreset() const { return currentPresetName; }
juce::String VarnholtPresetManager::getCurrentPresetName() const { return currentPresetName; }
std::unique_ptr<juce::XmlElement> VarnholtPresetManager::createStateXml() const { return {}; }
void VarnholtPresetManager::restoreStateFromXml (const juce::XmlElement*) {}
