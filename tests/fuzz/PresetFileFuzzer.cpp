// Feeds each input as a preset file to the preset manager's load-from-file, the path the
// editor's load button takes. A file that does not load leaves the state exactly as it was; one
// that loads leaves a sound state, named after the file, that survives being saved as a preset
// and loaded again.
#include "FuzzHarness.h"

namespace
{
fuzzing::ProcessorUnderTest* target = nullptr;
juce::File inputFile;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto home = fuzzing::initialiseOnce();
    target = new fuzzing::ProcessorUnderTest();
    inputFile = home.getChildFile ("fuzz-input.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using fuzzing::require;
    auto& processor = target->startInput();
    auto& presets = processor.presetManager;

    require (inputFile.replaceWithData (data, size), "the input could not be written to a file");
    const bool loaded = presets.loadPresetFromFile (inputFile);
    target->checkSound();

    if (! loaded)
    {
        require (fuzzing::stateOf (processor) == target->stateAtStart(), "a preset file that did not load changed the state");
        target->stateIsUnchanged();
        return 0;
    }

    require (presets.getCurrentPresetName() == inputFile.getFileNameWithoutExtension(),
             "a loaded preset file did not become the current preset");

    const auto values = fuzzing::valuesOf (processor);
    require (presets.savePreset ("Fuzz Saved"), "a loaded preset could not be saved");
    require (presets.loadPreset ("Fuzz Saved") && fuzzing::sameValues (fuzzing::valuesOf (processor), values),
             "a loaded preset did not come back the same from a save and a load");
    return 0;
}
