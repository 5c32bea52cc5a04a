/*
 * Runs a four-band step gate. Three Linkwitz-Riley filters split the input, each band's gain
 * follows a per-step pattern clocked by the host's transport or by an internal clock, and the
 * result is blended with the dry signal. The constructor caches raw atomic pointers to every
 * parameter, so the audio thread never looks parameters up by name. prepareToPlay must run before
 * processBlock, since blocks are skipped while preparedBlockSize is 0. Each host block calls
 * beginBlock once, then processPart one or more times; processPart renders between possible step
 * changes and mixes wet against dry.
 */
#include "PluginProcessor.h"
#include "engine/BandSplit.h"
#include "engine/GainEnvelopes.h"
#include "engine/GatedSplit.h"
#include "presets/FactoryPresets.h"
#include "presets/StateBlob.h"
#include "editor/PluginEditor.h"

#include <algorithm>
#include <cmath>

using namespace quorvane::ids;

// apvts is built before presetManager, which takes it by reference; the header declares them in
// that order, which is the order C++ initialises them in.
QuorvaneAudioProcessor::QuorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout()),
      presetManager (apvts, "Quorvane")
{
    // These pointers belong to apvts and stay valid for as long as it exists, which is as long as
    // the processor.
    mixParam = apvts.getRawParameterValue (mix);
    stepsParam = apvts.getRawParameterValue (steps);
    rateParam = apvts.getRawParameterValue (rate);
    swingParam = apvts.getRawParameterValue (swing);
    attackParam = apvts.getRawParameterValue (attack);
    releaseParam = apvts.getRawParameterValue (release);
    crossover1Param = apvts.getRawParameterValue (crossover1);
    crossover2Param = apvts.getRawParameterValue (crossover2);
    crossover3Param = apvts.getRawParameterValue (crossover3);

    for (int b = 0; b < numBands; ++b)
    {
        auto& p = bandParams[(size_t) b];
        // Looks up each band setting by the same id the layout registered, so a band setting
        // missing from the layout would leave a null pointer here.
        const auto raw = [this, b] (BandSetting s) { return apvts.getRawParameterValue (bandParamId (b, s)); };
        p.enable = raw (BandSetting::enable);
        p.depth = raw (BandSetting::depth);
        p.rate = raw (BandSetting::rate);
        p.eucOn = raw (BandSetting::eucOn);
        p.eucSteps = raw (BandSetting::eucSteps);
        p.eucPulses = raw (BandSetting::eucPulses);
        p.eucOffset = raw (BandSetting::eucOffset);
        p.phaseOffset = raw (BandSetting::phaseOffset);
        p.steps = raw (BandSetting::steps);

        for (int s = 0; s < maxSteps; ++s)
            p.step[s] = apvts.getRawParameterValue (stepParamId (b, s));
    }

    // Runs last, once every parameter pointer is set.
    initialiseFactoryPresets();
}

QuorvaneAudioProcessor::~QuorvaneAudioProcessor() = default;

const juce::String QuorvaneAudioProcessor::getName() const { return "Quorvane"; }

namespace
{
// Attack and release below 2 ms would click; they count as 2 ms.
float effectiveRampTime (float milliseconds) noexcept
{
    // For example 0.5 ms becomes 2 ms, and so does NaN, since the comparison is false for it.
    return milliseconds > 2.0f ? milliseconds : 2.0f;
}

// Gain change per sample for a ramp of the given length; at least one sample long.
float rampStep (float milliseconds, double sampleRate) noexcept
{
    // For example 5 ms at 48000 Hz is 240 samples, giving a step of 1/240, about 0.0042 of full
    // gain per sample.
    const float samples = (milliseconds * 0.001f) * (float) sampleRate;
    // Floors the length at one sample, so a zero-length ramp jumps in a single sample instead of
    // dividing by zero.
    return 1.0f / std::max (samples, 1.0f);
}

int truncated (const std::atomic<float>* value) noexcept
{
    // Int, choice and bool parameters hold whole numbers as floats; the cast truncates toward
    // zero.
    return (int) value->load();
}
} // namespace

void QuorvaneAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that announces no usable rate or block size still gets a processor that works.
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    // A block size of 0 or less from the host still gives a prepared size of 1, so processBlock
    // does not skip every block.
    preparedBlockSize = std::max (1, maximumExpectedSamplesPerBlock);

    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) preparedBlockSize, 2 };
    crossoverSplit.prepare (processSpec);
    crossoverLow.prepare (processSpec);
    crossoverHigh.prepare (processSpec);
    // Set after prepare, from the current parameters at the new sample rate.
    updateCrossoverFrequencies();

    dryWetMixer.prepare (processSpec);
    dryWetMixer.reset();

    const float attackMs = effectiveRampTime (attackParam->load());
    const float releaseMs = effectiveRampTime (releaseParam->load());
    for (size_t b = 0; b < envelopes.size(); ++b)
    {
        envelopes[b].attackStep = rampStep (attackMs, sampleRate);
        envelopes[b].releaseStep = rampStep (releaseMs, sampleRate);
        // Every band starts fully open, so playback begins ungated until the first step sets a
        // target.
        envelopes[b].target = envelopes[b].current = 1.0f;
        smoothedGain[b] = 1.0f;
    }
    lastAttackMs = attackMs;
    lastReleaseMs = releaseMs;

    // One-pole smoothing of each band's gain with a 1.5 ms time constant.
    smoothingCoefficient = 1.0f - std::exp (-1.0f / ((float) sampleRate * 0.0015f));

    updateEuclideanPatterns();
    // -1 means no known position; the internal clock turns it into 0 and starts from the first
    // step.
    lastPpqPosition = -1.0;
    // Zero latency goes with the dry mixer being built with no delay capacity.
    setLatencySamples (0);
}

void QuorvaneAudioProcessor::releaseResources()
{
    dryWetMixer.reset();
    crossoverSplit.reset();
    crossoverLow.reset();
    crossoverHigh.reset();
    // Clears the remembered position, so the internal clock starts again from beat 0 after
    // resources are released.
    lastPpqPosition = -1.0;
}

void QuorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    // Covers empty blocks and any call before prepareToPlay.
    if (numSamples <= 0 || preparedBlockSize <= 0)
        return;

    // Signal, clock and parameters are decided for the host's block as a whole, however it is
    // cut up below: a quiet block must not stop and start the clock within itself.
    auto decision = beginBlock (buffer);

    if (numSamples <= preparedBlockSize)
    {
        processPart (buffer, 0, decision);
    }
    else
    {
        // A longer block than the host announced would overrun the mixer's dry store: take it in
        // parts of the prepared size (a view on at most two channels needs no allocation).
        const int numChannels = std::min (buffer.getNumChannels(), 2);
        float* channels[2] = { nullptr, nullptr };
        for (int c = 0; c < numChannels; ++c)
            channels[c] = buffer.getWritePointer (c);

        // For example a 1000-sample block with 512 prepared runs as parts 0 to 511 and 512 to 999,
        // the second 488 samples long.
        for (int start = 0; start < numSamples; start += preparedBlockSize)
        {
            // The part refers to the host's channel data from start onward, so processing it
            // writes straight into the host buffer.
            juce::AudioBuffer<float> part (channels, numChannels, start, std::min (preparedBlockSize, numSamples - start));
            processPart (part, start, decision);
        }
    }

    // Advances by the whole block. For example 512 samples at 120 BPM and 48 kHz add 512/24000,
    // about 0.0213 beats. A block without a running clock keeps the last position.
    if (decision.clockRuns)
        lastPpqPosition = decision.position + (double) numSamples * decision.beatsPerSample;
}

QuorvaneAudioProcessor::BlockDecision QuorvaneAudioProcessor::beginBlock (const juce::AudioBuffer<float>& buffer)
{
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    BlockDecision decision;

    decision.mix = mixParam->load();
    const int globalSteps = quorvane::engine::globalStepCount (truncated (stepsParam));
    const int globalRate = truncated (rateParam);
    decision.swing = swingParam->load();
    const float attackMs = effectiveRampTime (attackParam->load());
    const float releaseMs = effectiveRampTime (releaseParam->load());
    const float crossovers[3] = { crossover1Param->load(), crossover2Param->load(), crossover3Param->load() };

    // lastCrossover starts at 0, so the first block after construction sees every crossover as
    // changed.
    bool crossoverChanged = false;
    for (size_t i = 0; i < 3; ++i)
    {
        // Measured from the value stored at the last change, so slow drifts still add up.
        if (std::abs (crossovers[i] - lastCrossover[i]) > 0.1f)
        {
            lastCrossover[i] = crossovers[i];
            crossoverChanged = true;
        }
    }

    bool patternChanged = false;
    for (size_t b = 0; b < bandParams.size(); ++b)
    {
        const auto& p = bandParams[b];
        const EuclideanSettings now { truncated (p.eucSteps), truncated (p.eucPulses), truncated (p.eucOffset) };
        auto& last = lastEuclid[b];
        // A change to any of the three values marks all patterns for rebuilding, not just this
        // band's.
        if (now.steps != last.steps || now.pulses != last.pulses || now.offset != last.offset)
        {
            last = now;
            patternChanged = true;
        }
    }

    // prepareToPlay has already stored the ramp lengths, so only later parameter moves of more
    // than 0.01 ms reach this branch.
    if (std::abs (attackMs - lastAttackMs) > 0.01f || std::abs (releaseMs - lastReleaseMs) > 0.01f)
    {
        // Gains and targets stay: a running ramp simply continues at the new rate.
        for (auto& e : envelopes)
        {
            e.attackStep = rampStep (attackMs, sampleRate);
            e.releaseStep = rampStep (releaseMs, sampleRate);
        }
        lastAttackMs = attackMs;
        lastReleaseMs = releaseMs;
    }

    if (crossoverChanged)
        updateCrossoverFrequencies();

    for (size_t b = 0; b < bandParams.size(); ++b)
    {
        const int bandSteps = truncated (bandParams[b].steps);
        // The band's step count feeds patternLength, so a change rebuilds the patterns just as a
        // Euclidean change does.
        if (bandSteps != lastBandSteps[b])
        {
            lastBandSteps[b] = bandSteps;
            patternChanged = true;
        }
    }

    if (patternChanged)
        updateEuclideanPatterns();

    float loudest = 0.0f;
    for (int c = 0; c < numChannels; ++c)
        loudest = std::max (loudest, buffer.getRMSLevel (c, 0, numSamples));
    // 0.001 RMS is -60 dBFS: anything quieter counts as silence.
    const bool signalPresent = loudest >= 0.001f;
    // Published for the editor's playhead display.
    hasSignal.store (signalPresent);

    // The host's transport when it plays and gives a song position; otherwise an internal
    // 120 BPM clock that runs only while signal is present and picks up where time last stood.
    if (auto* transport = getPlayHead())
    {
        if (const auto position = transport->getPosition())
        {
            const auto ppq = position->getPpqPosition();
            if (position->getIsPlaying() && ppq.hasValue() && std::isfinite (*ppq))
            {
                // A tempo of 0 holds the song position still; a negative or non-finite one is
                // no tempo at all.
                const auto bpm = position->getBpm();
                // With a tempo of 0, beatsPerSample is 0 and every sample maps to the same song
                // position.
                const double tempo = (bpm.hasValue() && std::isfinite (*bpm) && *bpm >= 0.0) ? *bpm : 120.0;
                // For example 120 BPM at 44100 Hz gives 120 / 2646000, about 0.0000454 beats per
                // sample.
                decision.beatsPerSample = tempo / (sampleRate * 60.0);
                decision.position = *ppq;
                decision.clockRuns = true;
            }
        }
    }

    if (! decision.clockRuns && signalPresent)
    {
        // Continues from the last position, whether the host or the internal clock set it; the -1
        // of a fresh start becomes 0.
        decision.position = std::max (lastPpqPosition, 0.0);
        decision.beatsPerSample = 120.0 / (sampleRate * 60.0);
        decision.clockRuns = true;
    }

    // Under a playing host with a silent block the clock still runs and the position still
    // advances, but steps do not change and targets stay where they were.
    decision.sequencing = decision.clockRuns && signalPresent;

    for (size_t b = 0; b < bandParams.size(); ++b)
    {
        decision.rateIndex[b] = quorvane::engine::bandRateIndex (truncated (bandParams[b].rate), globalRate);
        decision.stepCount[b] = quorvane::engine::bandStepCount (truncated (bandParams[b].steps), globalSteps);

        if (decision.sequencing)
        {
            // Seeds lastStep with the block's first step, so processPart reacts only to later
            // changes.
            const int s = getStepIndex (decision.position, decision.stepCount[b], decision.rateIndex[b], decision.swing);
            decision.lastStep[b] = s;
            currentStep[b].store (s);
            envelopes[b].target = getTargetGainForBand ((int) b, s, decision.stepCount[b]);
        }
    }

    return decision;
}

void QuorvaneAudioProcessor::processPart (juce::AudioBuffer<float>& buffer, int offsetInBlock, BlockDecision& decision)
{
    // Only the first two channels are processed and mixed; further channels pass through.
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    const float mix = decision.mix;
    const float swing = decision.swing;
    const bool sequencing = decision.sequencing;
    const double beatsPerSample = decision.beatsPerSample;
    const auto& rateIndex = decision.rateIndex;
    const auto& stepCount = decision.stepCount;
    auto& lastStep = decision.lastStep;

    // Steps are looked at only where a band's grid position moves: the sample at which that
    // happens is searched for, so the rest of the part runs without any step arithmetic. The
    // results are the same as asking every sample. Positions count from the host block's start.
    const auto positionAt = [blockPosition = decision.position, beatsPerSample, offsetInBlock] (int i) {
        // Offsets count from the host block's start, so a later part continues the same timeline
        // instead of restarting at the block position.
        return blockPosition + (double) (offsetInBlock + i) * beatsPerSample;
    };

    // Every part looks at its first sample: a step may change right at a part's start.
    std::array<int, quorvane::ids::numBands> nextStepCheck {};
    // When not sequencing, no band is checked before the part's end, so the whole part renders as
    // one segment.
    nextStepCheck.fill (sequencing ? 0 : numSamples);

    const auto findNextStepCheck = [&] (size_t b, int from, quorvane::engine::StepPosition at) {
        const bool searchable = beatsPerSample >= 0.0
                             && quorvane::engine::stepPositionsInRange (positionAt (from), positionAt (numSamples - 1), rateIndex[b]);
        // A band whose step positions cannot be searched for this part is checked again at the
        // very next sample.
        return searchable ? quorvane::engine::nextStepPositionChange (from, numSamples, at, rateIndex[b], swing, positionAt)
                          : from + 1;
    };

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
    // The dry copy is taken before rendering overwrites the buffer in place.
    if (numChannels > 0)
        dryWetMixer.pushDrySamples (block);

    float* const left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* const right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // The envelopes live in locals for the block, so the per-sample work stays in registers.
    quorvane::engine::GainEnvelopes gains;
    for (size_t b = 0; b < envelopes.size(); ++b)
    {
        gains.current[b] = envelopes[b].current;
        gains.target[b] = envelopes[b].target;
        gains.attackStep[b] = envelopes[b].attackStep;
        gains.releaseStep[b] = envelopes[b].releaseStep;
        gains.smoothed[b] = smoothedGain[b];
    }
    gains.smoothingCoefficient = smoothingCoefficient;

    for (int i = 0; i < numSamples;)
    {
        int segmentEnd = numSamples;

        // The segment ends at the earliest sample where any band needs a check, so no band's step
        // change falls inside a segment.
        for (size_t b = 0; b < bandParams.size(); ++b)
        {
            if (sequencing && nextStepCheck[b] == i)
            {
                const auto at = quorvane::engine::stepPosition (positionAt (i), rateIndex[b], swing);
                const int s = quorvane::engine::stepFromPosition (at, stepCount[b]);
                // A new target is set only on an actual step change; the envelope then ramps from
                // its current gain at the attack or release rate.
                if (s != lastStep[b])
                {
                    lastStep[b] = s;
                    currentStep[b].store (s);
                    gains.target[b] = getTargetGainForBand ((int) b, s, stepCount[b]);
                }
                nextStepCheck[b] = findNextStepCheck (b, i, at);
            }
            segmentEnd = std::min (segmentEnd, nextStepCheck[b]);
        }

        quorvane::engine::renderGatedSplit (crossoverSplit, crossoverLow, crossoverHigh, gains, left, right, i, segmentEnd);
        i = segmentEnd;
    }

    for (size_t b = 0; b < envelopes.size(); ++b)
    {
        // Written back so the next part or block continues each ramp and each smoothed gain
        // without a jump.
        envelopes[b].current = gains.current[b];
        envelopes[b].target = gains.target[b];
        smoothedGain[b] = gains.smoothed[b];
    }

    if (numChannels > 0)
    {
        // Every part of a host block uses the mix read once in beginBlock.
        dryWetMixer.setWetMixProportion (mix);
        dryWetMixer.mixWetSamples (block);
    }
}

int QuorvaneAudioProcessor::getStepIndex (double positionInBeats, int stepCount, int rateIndex, float swing) const
{
    return quorvane::engine::stepIndex (positionInBeats, stepCount, rateIndex, swing);
}

float QuorvaneAudioProcessor::getTargetGainForBand (int band, int step, int stepCount) const
{
    const auto& p = bandParams[(size_t) band];
    quorvane::engine::BandGainInputs inputs;
    inputs.enable = p.enable->load();
    inputs.phaseOffset = truncated (p.phaseOffset);
    inputs.euclideanOn = p.eucOn->load();
    // The pattern length comes from the band's steps and Euclidean steps, as in
    // updateEuclideanPatterns, so the gain lookup and the stored pattern agree.
    inputs.patternLength = quorvane::engine::patternLength (truncated (p.steps), truncated (p.eucSteps));
    inputs.depth = p.depth->load();

    // Step levels are read live through the band's pointers when a target is computed, not copied
    // per block.
    return quorvane::engine::targetGain (inputs, step, stepCount, euclideanPatterns[band],
                                         [&p] (int i) { return p.step[i]->load(); });
}

quorvane::engine::EuclideanPattern QuorvaneAudioProcessor::generateEuclideanPattern (int steps, int pulses, int offset)
{
    return quorvane::engine::generateEuclideanPattern (steps, pulses, offset);
}

void QuorvaneAudioProcessor::updateEuclideanPatterns()
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto& p = bandParams[(size_t) b];
        // Each band's row is rebuilt from its current parameters, whichever band changed.
        const int length = quorvane::engine::patternLength (truncated (p.steps), truncated (p.eucSteps));
        const auto row = generateEuclideanPattern (length, truncated (p.eucPulses), truncated (p.eucOffset));
        std::copy (row.begin(), row.end(), euclideanPatterns[b]);
    }
}

void QuorvaneAudioProcessor::updateCrossoverFrequencies()
{
    // The middle of the sorted cutoffs drives the first split and the low and high ones drive the
    // two further splits, so the crossover parameters may be set in any order.
    const auto cutoffs = quorvane::engine::sortedCutoffs (crossover1Param->load(), crossover2Param->load(),
                                                         crossover3Param->load(), sampleRate);
    crossoverSplit.setCutoffFrequency (cutoffs.middle);
    crossoverLow.setCutoffFrequency (cutoffs.low);
    crossoverHigh.setCutoffFrequency (cutoffs.high);
}

// The output stops with the input: no tail is reported.
double QuorvaneAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorvaneAudioProcessor::acceptsMidi() const { return false; }
bool QuorvaneAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* QuorvaneAudioProcessor::createEditor()
{
    return new QuorvaneAudioProcessorEditor (*this);
}

bool QuorvaneAudioProcessor::hasEditor() const { return true; }

// The host's program list is exactly the factory preset names.
int QuorvaneAudioProcessor::getNumPrograms() { return factoryPresetNames.size(); }
int QuorvaneAudioProcessor::getCurrentProgram() { return currentProgram.load(); }

void QuorvaneAudioProcessor::setCurrentProgram (int index)
{
    // An index outside 0 to count - 1 is ignored, and the current program stays as it was.
    if (juce::isPositiveAndBelow (index, getNumPrograms()))
        currentProgram.store (index);
}

const juce::String QuorvaneAudioProcessor::getProgramName (int index)
{
    // juce::StringArray gives an empty string for an index out of range.
    return factoryPresetNames[index];
}

// Program names come from the factory presets and cannot be renamed.
void QuorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

void QuorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = presetManager.createStateXml();
    // With no state XML, destData is left untouched.
    if (xml == nullptr)
        return;

    // Stored as 1 or 0 next to the parameters.
    xml->setAttribute ("tooltipsEnabled", tooltipsEnabled.load() ? 1 : 0);
    copyXmlToBinary (*xml, destData);
}

void QuorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = quorvane::presets::parseStateBlob (data, sizeInBytes);
    // The root tag must be "Parameters", the identifier given to apvts in the constructor; any
    // other blob is ignored whole.
    if (xml == nullptr || ! xml->hasTagName ("Parameters"))
        return;

    // A blob without the attribute leaves the current tooltip setting as it is.
    if (xml->hasAttribute ("tooltipsEnabled"))
        tooltipsEnabled.store (xml->getBoolAttribute ("tooltipsEnabled"));

    presetManager.restoreStateFromXml (xml.get());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host's entry point; the host owns the returned processor.
    return new QuorvaneAudioProcessor();
}
