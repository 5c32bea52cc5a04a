// Writes the fuzz targets' seed corpus, made by the plug-in itself: a state blob for each state
// a user reaches (the defaults, every factory preset, hand edits) and the preset files the
// plug-in writes (its factory presets and a preset saved by the user).
// Usage: QuorvaneFuzzSeeds <folder>; fills <folder>/StateBlobFuzzer and <folder>/PresetFileFuzzer.
#include "FuzzHarness.h"
#include "SeedStates.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <seed folder>\n";
        return 2;
    }

    fuzzing::initialiseOnce();
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto blobs = out.getChildFile ("StateBlobFuzzer");
    const auto presetFiles = out.getChildFile ("PresetFileFuzzer");
    out.deleteRecursively();
    if (! blobs.createDirectory() || ! presetFiles.createDirectory())
        return 1;

    QuorvaneAudioProcessor processor;
    bool ok = true;
    fuzzing::visitSeedStates (processor, [&] (const juce::String& name)
    {
        const auto state = fuzzing::stateOf (processor);
        ok = blobs.getChildFile (name + ".bin").replaceWithData (state.getData(), state.getSize()) && ok;
    });

    ok = processor.presetManager.savePreset ("Edited") && ok;
    for (const auto& file : processor.presetManager.getPresetsDirectory()
                                .findChildFiles (juce::File::findFiles, true, "*.json"))
        ok = file.copyFileTo (presetFiles.getChildFile (file.getFileName())) && ok;

    const auto count = [] (const juce::File& folder) { return folder.getNumberOfChildFiles (juce::File::findFiles); };
    std::cout << "seeds: " << count (blobs) << " state blobs, " << count (presetFiles) << " preset files in "
              << out.getFullPathName() << "\n";
    return ok && count (blobs) > 1 && count (presetFiles) > 1 ? 0 : 1;
}
