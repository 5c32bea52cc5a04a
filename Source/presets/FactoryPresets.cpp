/*
 * Defines the twelve factory presets as a table of global and per-band parameter values, applies
 * one of them to the processor's parameters, and installs the whole set as JSON files in a
 * "Factory" folder inside the presets directory. applyFactoryPreset writes through the
 * host-notifying setters, and initialiseFactoryPresets saves each preset by applying it and then
 * reading the live parameters back, so for every file the apply has to come before the read. A
 * version marker in the folder decides whether the install is skipped. Once the loop ends, the
 * processor is left on the first preset.
 */
#include "FactoryPresets.h"
#include "AtomicFileWrite.h"
#include "PluginProcessor.h"
#include "PresetDocument.h"

#include <initializer_list>

using namespace quorvane::ids;

// The order here must match the presets table, and each name becomes a file name in the factory
// folder. The static_assert below checks only the table's count, not that the two lists line up.
const juce::StringArray factoryPresetNames {
    "Init", "Classic Sidechain", "Trance Gate 16th", "Dubstep Pulse", "Ambient Shimmer", "Polymetric Machine",
    "Bass Foundation", "Hi-Hat Chop", "Phase Cascade", "Euclidean Groove", "Half-Time Feel", "Triplet Bounce"
};

namespace
{
// The version of the factory set; a marker holding anything else makes every instance reinstall.
constexpr const char* factorySetVersion = "1.16.0";

using Levels = std::array<float, maxSteps>;

// A step-level list: the pattern repeated the given number of times from step 0, then zeros.
Levels repeated (std::initializer_list<float> pattern, int times)
{
    // Zero-initialised, so every step past the repeated pattern keeps level 0. For example, list C
    // is 8 levels twice, which fills steps 0 to 15 and leaves steps 16 onwards at 0.
    Levels levels {};
    size_t step = 0;
    // The pattern length times the count must not exceed maxSteps. List I, 16 levels twice, fills
    // 32 steps.
    for (int t = 0; t < times; ++t)
        for (auto level : pattern)
            levels[step++] = level;
    return levels;
}

// none means the band's drawn levels are not written at all, while A writes all-zero levels
// through the fall-through in levelsOf.
enum class StepList { none, A, B, C, D, E, F, G, H, I };

Levels levelsOf (StepList list)
{
    switch (list)
    {
        case StepList::B: return repeated ({ 1.0f }, 16);
        case StepList::C: return repeated ({ 1.0f, 0.0f, 0.0f, 0.0f, 0.7f, 0.0f, 0.0f, 0.0f }, 2);
        case StepList::D: return repeated ({ 1.0f, 0.0f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 0.0f }, 2);
        case StepList::E: return repeated ({ 1.0f, 0.0f, 0.7f, 0.0f, 0.9f, 0.0f, 0.6f, 0.0f }, 2);
        case StepList::F: return repeated ({ 1.0f, 0.5f, 0.8f, 0.5f }, 4);
        case StepList::G: return repeated ({ 1.0f, 0.0f, 0.6f, 0.0f, 0.8f, 0.0f, 0.5f, 0.0f }, 1);
        case StepList::H: return repeated ({ 1.0f, 0.6f, 0.8f, 0.6f, 1.0f, 0.6f, 0.8f, 0.6f }, 1);
        case StepList::I:
            return repeated ({ 1.0f, 0.3f, 0.6f, 0.3f, 0.9f, 0.3f, 0.7f, 0.3f, 1.0f, 0.3f, 0.6f, 0.3f, 0.9f, 0.3f, 0.7f, 0.4f }, 2);
        case StepList::A:
        // A and none both end at the default return, which is an all-zero list. Only the caller's
        // check tells them apart.
        case StepList::none:
            break;
    }
    return {};
}

// The field order matches the order of setBand's arguments, because applyFactoryPreset passes them
// one by one. The counts, offsets and rate are plain parameter values, and depth is already
// normalised.
struct BandValues
{
    bool enable;
    bool euclidean;
    int eucSteps, eucPulses, eucOffset;
    float depth;
    int rate, phaseOffset, steps;
    StepList levels;   // none: the band's step levels are left as they are
};

// mix and swing are normalised values, and attack and release are in milliseconds. steps, rate and
// the crossover frequencies are plain values of their parameters.
struct PresetValues
{
    float mix;
    int steps, rate;
    float swing, attackMs, releaseMs;
    float crossovers[3];
    BandValues bands[numBands];
};

// These let the table read as switch states. They are only booleans that setBand turns into
// normalised 1 or 0.
constexpr bool on = true, off = false;
using L = StepList;

// Index = factory preset index, in the order of factoryPresetNames.
const PresetValues presets[] = {
    // Init
    { 1.0f, 16, 4, 0.0f, 5, 5, { 120, 500, 4000 },
      { { on, off, 16, 8, 0, 1.0f, 0, 0, 0, L::A },
        { on, off, 16, 8, 0, 1.0f, 0, 0, 0, L::A },
        { on, off, 16, 8, 0, 1.0f, 0, 0, 0, L::A },
        { on, off, 16, 8, 0, 1.0f, 0, 0, 0, L::A } } },
    // Classic Sidechain
    { 1.0f, 16, 2, 0.0f, 3, 35, { 120, 500, 4000 },
      { { on, off, 16, 16, 0, 0.0f, 0, 0, 0, L::B },
        { on, off, 16, 8, 0, 0.85f, 0, 0, 0, L::C },
        { on, off, 16, 8, 0, 1.0f, 0, 1, 0, L::D },
        { on, off, 16, 8, 0, 0.5f, 0, 0, 0, L::E } } },
    // Trance Gate 16th
    { 1.0f, 16, 4, 0.1f, 2, 8, { 120, 500, 4000 },
      { { on, off, 16, 8, 0, 1.0f, 0, 0, 0, L::F },
        { on, off, 16, 8, 0, 1.0f, 0, 0, 0, L::F },
        { on, off, 16, 8, 0, 1.0f, 0, 1, 0, L::F },
        { on, off, 16, 8, 0, 0.9f, 0, 2, 0, L::F } } },
    // Dubstep Pulse
    { 1.0f, 8, 3, 0.0f, 2, 15, { 80, 300, 3000 },
      { { on, on, 8, 5, 0, 1.0f, 3, 0, 0, L::none },
        { on, on, 8, 3, 0, 0.9f, 4, 1, 0, L::none },
        { on, off, 8, 8, 0, 0.4f, 0, 0, 0, L::G },
        { on, off, 8, 8, 0, 0.15f, 0, 0, 0, L::H } } },
    // Ambient Shimmer
    { 0.7f, 32, 1, 0.2f, 80, 120, { 100, 800, 6000 },
      { { on, off, 32, 32, 0, 0.0f, 0, 0, 0, L::A },
        { on, off, 32, 32, 0, 0.0f, 0, 0, 0, L::A },
        { on, on, 32, 7, 0, 0.5f, 9, 4, 0, L::none },
        { on, on, 32, 11, 3, 0.7f, 0, 8, 0, L::none } } },
    // Polymetric Machine
    { 1.0f, 16, 4, 0.0f, 5, 15, { 120, 500, 4000 },
      { { on, on, 4, 3, 0, 1.0f, 3, 0, 4, L::none },
        { on, on, 6, 4, 0, 0.9f, 4, 1, 6, L::none },
        { on, on, 8, 5, 0, 0.85f, 0, 2, 8, L::none },
        { on, on, 12, 7, 0, 0.8f, 5, 3, 12, L::none } } },
    // Bass Foundation
    { 1.0f, 16, 4, 0.0f, 8, 20, { 120, 500, 4000 },
      { { off, off, 16, 8, 0, 0.0f, 0, 0, 0, L::A },
        { on, on, 16, 12, 0, 0.7f, 0, 0, 0, L::none },
        { on, on, 16, 8, 0, 1.0f, 0, 2, 0, L::none },
        { on, on, 16, 10, 2, 0.9f, 7, 4, 0, L::none } } },
    // Hi-Hat Chop
    { 1.0f, 32, 5, 0.25f, 1, 3, { 120, 600, 5000 },
      { { off, off, 16, 8, 0, 0.0f, 0, 0, 0, L::A },
        { off, off, 16, 8, 0, 0.0f, 0, 0, 0, L::A },
        { off, off, 16, 8, 0, 0.0f, 0, 0, 0, L::A },
        { on, off, 32, 12, 0, 1.0f, 0, 0, 0, L::I } } },
    // Phase Cascade
    { 1.0f, 16, 4, 0.0f, 3, 10, { 120, 500, 4000 },
      { { on, on, 16, 8, 0, 1.0f, 0, 0, 0, L::none },
        { on, on, 16, 8, 0, 1.0f, 0, 4, 0, L::none },
        { on, on, 16, 8, 0, 1.0f, 0, 8, 0, L::none },
        { on, on, 16, 8, 0, 0.9f, 0, 12, 0, L::none } } },
    // Euclidean Groove
    { 1.0f, 16, 3, 0.15f, 5, 12, { 120, 500, 4000 },
      { { on, on, 16, 4, 0, 1.0f, 3, 0, 0, L::none },
        { on, on, 16, 7, 1, 0.9f, 0, 2, 0, L::none },
        { on, on, 16, 9, 0, 0.85f, 0, 5, 0, L::none },
        { on, on, 16, 11, 2, 0.75f, 5, 1, 0, L::none } } },
    // Half-Time Feel
    { 1.0f, 8, 2, 0.0f, 25, 80, { 120, 500, 4000 },
      { { on, on, 4, 2, 0, 0.8f, 0, 0, 4, L::none },
        { on, on, 8, 3, 0, 1.0f, 0, 0, 0, L::none },
        { on, on, 8, 3, 0, 1.0f, 0, 2, 0, L::none },
        { on, on, 12, 5, 0, 0.9f, 4, 0, 12, L::none } } },
    // Triplet Bounce
    { 1.0f, 12, 6, 0.1f, 4, 8, { 120, 500, 4000 },
      { { on, on, 12, 4, 0, 1.0f, 0, 0, 0, L::none },
        { on, on, 12, 5, 1, 0.9f, 8, 2, 0, L::none },
        { on, on, 12, 7, 0, 1.0f, 0, 4, 0, L::none },
        { on, on, 9, 5, 2, 0.8f, 7, 1, 9, L::none } } },
};

// This ties the table to the twelve names. Fewer entries would let applyFactoryPreset skip valid
// program numbers, and more would leave presets with no file.
static_assert (std::size (presets) == 12);

// The value is passed straight through, so it must already be in 0..1. A missing parameter is
// skipped silently rather than failing the whole preset.
void setNormalised (juce::RangedAudioParameter* parameter, float normalised)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (normalised);
}

// A value in the parameter's own unit, snapped and clamped to its range on the way.
void setPlain (juce::RangedAudioParameter* parameter, float plain)
{
    // convertTo0to1 maps the plain value into the parameter's range, so an out-of-range table
    // entry is clamped instead of being rejected.
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

void QuorvaneAudioProcessor::applyFactoryPreset (int index)
{
    // The parameters are looked up before the index check, but nothing is written until the index
    // has passed it.
    auto* mixParameter = apvts.getParameter (mix);
    auto* stepsParameter = apvts.getParameter (steps);
    auto* rateParameter = apvts.getParameter (rate);
    auto* swingParameter = apvts.getParameter (swing);
    auto* attackParameter = apvts.getParameter (attack);
    auto* releaseParameter = apvts.getParameter (release);

    // A negative index, or one at or past the table's end, returns without touching any parameter.
    if (! juce::isPositiveAndBelow (index, (int) std::size (presets)))
        return;

    // The switches go through as normalised 1 or 0, and so does depth. Every count, offset, rate
    // and step count goes through as a plain value, so the parameter's own range decides its
    // position.
    const auto setBand = [this] (int band, bool enable, bool euclidean, int eucSteps, int eucPulses, int eucOffset,
                                 float depth, int bandRate, int phaseOffset, int bandSteps) {
        const auto param = [this, band] (BandSetting s) { return apvts.getParameter (bandParamId (band, s)); };
        setNormalised (param (BandSetting::enable), enable ? 1.0f : 0.0f);
        setNormalised (param (BandSetting::eucOn), euclidean ? 1.0f : 0.0f);
        setPlain (param (BandSetting::eucSteps), (float) eucSteps);
        setPlain (param (BandSetting::eucPulses), (float) eucPulses);
        setPlain (param (BandSetting::eucOffset), (float) eucOffset);
        setPlain (param (BandSetting::rate), (float) bandRate);
        setPlain (param (BandSetting::phaseOffset), (float) phaseOffset);
        setPlain (param (BandSetting::steps), (float) bandSteps);
        setNormalised (param (BandSetting::depth), depth);
    };

    const auto setCrossovers = [this] (float low, float middle, float high) {
        setPlain (apvts.getParameter (crossover1), low);
        setPlain (apvts.getParameter (crossover2), middle);
        setPlain (apvts.getParameter (crossover3), high);
    };

    // Every one of the band's maxSteps step parameters is written, so levels left over from a
    // previous preset never survive.
    const auto setSteps = [this] (int band, const Levels& levels) {
        for (int s = 0; s < maxSteps; ++s)
            setNormalised (apvts.getParameter (stepParamId (band, s)), levels[(size_t) s]);
    };

    const auto& preset = presets[index];
    setNormalised (mixParameter, preset.mix);
    setPlain (stepsParameter, (float) preset.steps);
    setPlain (rateParameter, (float) preset.rate);
    setNormalised (swingParameter, preset.swing);
    setPlain (attackParameter, preset.attackMs);
    setPlain (releaseParameter, preset.releaseMs);

    // The crossovers follow the global values and come before the bands, in the same order as the
    // table's fields.
    setCrossovers (preset.crossovers[0], preset.crossovers[1], preset.crossovers[2]);

    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = preset.bands[b];
        setBand (b, band.enable, band.euclidean, band.eucSteps, band.eucPulses, band.eucOffset, band.depth, band.rate,
                 band.phaseOffset, band.steps);
        // Every band marked none in the table has Euclidean mode on, and targetGain reads drawn
        // levels only when Euclidean mode is off. That makes the levels left over from earlier
        // presets inaudible.
        if (band.levels != StepList::none)
            setSteps (b, levelsOf (band.levels));
    }
}

void QuorvaneAudioProcessor::initialiseFactoryPresets()
{
    const auto factoryFolder = presetManager.getPresetsDirectory().getChildFile ("Factory");
    const auto marker = factoryFolder.getChildFile (".version");

    // trimEnd lets the trailing newline that the marker is written with still compare equal to the
    // version.
    if (factoryFolder.isDirectory() && marker.existsAsFile() && marker.loadFileAsString().trimEnd() == factorySetVersion)
        return;

    // The folder is deleted as a whole, so files of presets that were renamed or dropped do not
    // linger next to the new set.
    if (factoryFolder.isDirectory())
        factoryFolder.deleteRecursively();
    factoryFolder.createDirectory();

    bool allWritten = true;
    for (int i = 0; i < factoryPresetNames.size(); ++i)
    {
        // createParametersObject below is given the processor itself, so the preset has to be live
        // in the parameters before its document is built.
        applyFactoryPreset (i);

        // The var takes reference-counted ownership of the object, so no explicit delete is
        // needed.
        auto* document = new juce::DynamicObject();
        const juce::var root (document);
        document->setProperty ("parameters", quorvane::presets::createParametersObject (*this));
        document->setProperty ("version", quorvane::presets::documentVersion);
        document->setProperty ("plugin", "Quorvane");
        document->setProperty ("factory", true);

        const auto file = factoryFolder.getChildFile (factoryPresetNames[i] + ".json");
        // The write comes first in the expression so that every remaining preset is still
        // attempted after one of them fails, while the flag remembers the failure.
        allWritten = quorvane::presets::replaceFileAtomically (file, quorvane::presets::toPresetText (root)) && allWritten;
    }

    // Installing has stepped through every preset, notifying the host each time. This leaves the
    // processor on Init, whatever state it had before.
    applyFactoryPreset (0);

    // Only a complete set earns the marker, so an install that failed part-way is retried.
    if (allWritten)
        quorvane::presets::replaceFileAtomically (marker, juce::String (factorySetVersion) + "\n");

    juce::Logger::writeToLog ("[Quorvane] Factory presets initialized: " + juce::String (12));
}
