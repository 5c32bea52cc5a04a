// Feeds each input to setStateInformation as the state blob a host hands back. The blob is
// either refused, leaving the state exactly as it was, or restored to a state that is sound
// and that comes back the same from the next save and restore.
#include "FuzzHarness.h"
#include "presets/StateBlob.h"

namespace
{
fuzzing::ProcessorUnderTest* target = nullptr;

bool isStateDocument (const uint8_t* data, size_t size)
{
    const auto xml = quorvane::presets::parseStateBlob (data, (int) size);
    return xml != nullptr && xml->hasTagName ("Parameters");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::initialiseOnce();
    target = new fuzzing::ProcessorUnderTest();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A host passes the size as an int; larger blobs cannot reach the plug-in.
    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    using fuzzing::require;
    auto& processor = target->startInput();
    const auto& before = target->stateAtStart();

    processor.setStateInformation (data, (int) size);
    const auto after = fuzzing::stateOf (processor);
    target->checkSound();

    if (! isStateDocument (data, size))
    {
        require (after == before, "a refused blob changed the state");
        target->stateIsUnchanged();
        return 0;
    }

    const auto values = fuzzing::valuesOf (processor);
    const auto presetName = processor.presetManager.getCurrentPresetName();
    const bool tooltips = processor.tooltipsEnabled;

    processor.setStateInformation (after.getData(), (int) after.getSize());
    require (fuzzing::sameValues (fuzzing::valuesOf (processor), values)
                 && processor.presetManager.getCurrentPresetName() == presetName
                 && processor.tooltipsEnabled == tooltips,
             "a restored state did not come back the same from a save and a restore");
    return 0;
}
