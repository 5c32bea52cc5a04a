/*
 * Drives a processor through default, factory-preset and hand-edited states for the seed writer,
 * and supplies the hand edits the fuzz harness starts from.
 */
#include "SeedStates.h"
#include "presets/FactoryPresets.h"

namespace fuzzing
{
void applyHandEdits (QuorvaneAudioProcessor& processor)
{
    int i = 0;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost ((float) ((++i * 37) % 101) / 100.0f);

    processor.tooltipsEnabled = true;
}

void visitSeedStates (QuorvaneAudioProcessor& processor,
                      const std::function<void (const juce::String& name)>& visit)
{
    visit ("default");

    for (const auto& name : factoryPresetNames)
        if (processor.presetManager.loadPreset (name))
            visit ("factory-" + name.replaceCharacter (' ', '-'));

    applyHandEdits (processor);
    visit ("edited");
}
} // namespace fuzzing
