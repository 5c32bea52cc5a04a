/*
 * Holds pointers to the state's raw parameter values, taken once at construction and read afresh
 * at the start of every process call, so the state must outlive the engine and prepare must run
 * before process. prepare sets up the three crossover filters and the dry/wet mixer, resets the
 * envelopes and smoothed gains to unity and builds the Euclidean patterns. process rebuilds
 * crossovers, ramp rates and patterns only when their parameters have moved. It then picks a clock
 * for the block and turns steps into envelope targets, smoothed gains and a weighted sum of four
 * bands. currentStep, hasSignal, lastPpqPosition, envelopes and smoothedGain are public so tests
 * can compare them with the processor's.
 */
#pragma once

#include "engine/BandSplit.h"
#include "engine/StepSequencer.h"
#include "ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cmath>

// The audio path written the plain way, one sample at a time: every band's step is asked at
// every sample, every envelope moves every sample, samples are read and written one by one and
// the mixer is JUCE's with its dry delay line. The processor's faster loop must give exactly the
// same samples, steps and gains.
class ReferenceEngine
{
public:
    explicit ReferenceEngine (juce::AudioProcessorValueTreeState& state)
    {
        using namespace quorvane::ids;
        // Every lookup keeps the pointer that getRawParameterValue returns, so later parameter
        // changes are seen at the next process call without any listener.
        const auto raw = [&state] (const juce::String& id) { return state.getRawParameterValue (id); };
        mix = raw (quorvane::ids::mix);
        steps = raw (quorvane::ids::steps);
        rate = raw (quorvane::ids::rate);
        swing = raw (quorvane::ids::swing);
        attack = raw (quorvane::ids::attack);
        release = raw (quorvane::ids::release);
        crossover[0] = raw (crossover1);
        crossover[1] = raw (crossover2);
        crossover[2] = raw (crossover3);
        for (int b = 0; b < numBands; ++b)
        {
            // Each band gets its own nine setting pointers plus one level pointer per step, all by
            // band and step index.
            auto& p = bands[(size_t) b];
            p.enable = raw (bandParamId (b, BandSetting::enable));
            p.depth = raw (bandParamId (b, BandSetting::depth));
            p.rate = raw (bandParamId (b, BandSetting::rate));
            p.eucOn = raw (bandParamId (b, BandSetting::eucOn));
            p.eucSteps = raw (bandParamId (b, BandSetting::eucSteps));
            p.eucPulses = raw (bandParamId (b, BandSetting::eucPulses));
            p.eucOffset = raw (bandParamId (b, BandSetting::eucOffset));
            p.phaseOffset = raw (bandParamId (b, BandSetting::phaseOffset));
            p.steps = raw (bandParamId (b, BandSetting::steps));
            for (int s = 0; s < maxSteps; ++s)
                p.level[(size_t) s] = raw (stepParamId (b, s));
        }
    }

    // The step as returned by stepIndex, before the band's phase offset is added; only a clocked
    // block with signal writes it.
    std::array<int, 4> currentStep {};
    bool hasSignal = false;
    // A value of -1 marks "no clock yet"; the free-running clock starts from max(lastPpqPosition,
    // 0), so that is beat 0.
    double lastPpqPosition = -1.0;

    // current moves in straight lines toward target, by attackStep per sample when rising and
    // releaseStep when falling, and never passes it.
    struct Envelope { float current = 1, target = 1, attackStep = 0, releaseStep = 0; };
    std::array<Envelope, 4> envelopes;
    // A one-pole follower of each envelope's current value; these are the gains applied to the
    // four bands.
    std::array<float, 4> smoothedGain { 1, 1, 1, 1 };

    // blockSize: the longest block it will be handed; every block is processed whole.
    void prepare (double rateHz, int blockSize)
    {
        sampleRate = rateHz;
        // Two channels are fixed here, matching the at most two channels that process touches.
        const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) blockSize, 2 };
        split.prepare (processSpec);
        low.prepare (processSpec);
        high.prepare (processSpec);
        updateCrossovers();
        mixer.prepare (processSpec);
        mixer.reset();
        // Ramp times are floored at 2 ms here exactly as in process, so the first block does not
        // see a change and recompute the steps.
        const float a = std::max (attack->load(), 2.0f), r = std::max (release->load(), 2.0f);
        for (size_t b = 0; b < 4; ++b)
        {
            envelopes[b].attackStep = rampStep (a);
            envelopes[b].releaseStep = rampStep (r);
            envelopes[b].target = envelopes[b].current = 1.0f;
            smoothedGain[b] = 1.0f;
        }
        // lastCrossover, lastEuclid and lastBandSteps are not set here, so the first process call
        // compares against their initial zeros and may rebuild crossovers and patterns again from
        // the same parameters.
        lastAttack = a;
        lastRelease = r;
        // One-pole smoothing with a 1.5 ms time constant: at 48 kHz that is 72 samples, so the
        // coefficient is 1 - exp(-1/72), about 0.0138.
        coefficient = 1.0f - std::exp (-1.0f / ((float) sampleRate * 0.0015f));
        updatePatterns();
        lastPpqPosition = -1.0;
    }

    // Clears filter and mixer history and the clock, but keeps envelopes, gains and patterns as
    // they are.
    void releaseResources()
    {
        mixer.reset();
        split.reset();
        low.reset();
        high.reset();
        lastPpqPosition = -1.0;
    }

    void process (juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* playHead)
    {
        juce::ScopedNoDenormals noDenormals;
        // Channels beyond the second are neither filtered nor mixed and pass through unchanged.
        const int channels = std::min (buffer.getNumChannels(), 2);
        const int n = buffer.getNumSamples();
        // An empty block returns before any change detection, so parameter changes, hasSignal,
        // steps and the clock all wait for the next block that has samples.
        if (n == 0)
            return;

        const float mixNow = mix->load();
        int globalSteps = (int) steps->load();
        // Clamped to 2..32, the range a band following the global count can use.
        globalSteps = globalSteps < 2 ? 2 : (globalSteps > 32 ? 32 : globalSteps);
        const int globalRate = (int) rate->load();
        const float swingNow = swing->load();
        const float attackNow = attack->load() > 2.0f ? attack->load() : 2.0f;
        const float releaseNow = release->load() > 2.0f ? release->load() : 2.0f;

        bool crossoverChanged = false;
        for (size_t i = 0; i < 3; ++i)
        {
            const float value = crossover[i]->load();
            // A crossover must move by more than 0.1 Hz to count as changed, so tiny float drift
            // does not rebuild the filters.
            if (std::abs (value - lastCrossover[i]) > 0.1f)
            {
                lastCrossover[i] = value;
                crossoverChanged = true;
            }
        }

        bool patternChanged = false;
        for (size_t b = 0; b < 4; ++b)
        {
            const std::array<int, 3> now { (int) bands[b].eucSteps->load(), (int) bands[b].eucPulses->load(),
                                           (int) bands[b].eucOffset->load() };
            if (now != lastEuclid[b])
            {
                lastEuclid[b] = now;
                patternChanged = true;
            }
        }

        // Only the per-sample increments are replaced; each envelope keeps its current value, so a
        // ramp already under way goes on at the new rate.
        if (std::abs (attackNow - lastAttack) > 0.01f || std::abs (releaseNow - lastRelease) > 0.01f)
        {
            for (auto& e : envelopes)
            {
                e.attackStep = rampStep (attackNow);
                e.releaseStep = rampStep (releaseNow);
            }
            lastAttack = attackNow;
            lastRelease = releaseNow;
        }

        if (crossoverChanged)
            updateCrossovers();

        // A band's own step count decides its pattern length, so a change there also rebuilds the
        // patterns.
        for (size_t b = 0; b < 4; ++b)
        {
            const int bandSteps = (int) bands[b].steps->load();
            if (bandSteps != lastBandSteps[b])
            {
                lastBandSteps[b] = bandSteps;
                patternChanged = true;
            }
        }
        if (patternChanged)
            updatePatterns();

        float loudest = 0.0f;
        for (int c = 0; c < channels; ++c)
            loudest = std::max (loudest, buffer.getRMSLevel (c, 0, n));
        // The loudest RMS over the processed channels must reach 0.001; with no channels loudest
        // stays 0 and the block counts as silent.
        const bool signal = loudest >= 0.001f;
        hasSignal = signal;

        bool running = false;
        double position = 0.0, beatsPerSample = 0.0;
        if (playHead != nullptr)
        {
            if (const auto info = playHead->getPosition())
            {
                // The host clock is used only while it plays with a finite position; stopped,
                // missing or infinite positions fall through to the free-running case.
                if (info->getIsPlaying() && info->getPpqPosition().hasValue() && std::isfinite (*info->getPpqPosition()))
                {
                    position = *info->getPpqPosition();
                    const auto bpm = info->getBpm();
                    // A missing, infinite or negative tempo becomes 120 BPM; 0 is kept, giving
                    // beatsPerSample 0 and a position that stands still.
                    const double tempo = bpm.hasValue() && std::isfinite (*bpm) && *bpm >= 0.0 ? *bpm : 120.0;
                    // For example, 120 BPM at 48 kHz gives 120 / 2,880,000 = 1/24000 beats per
                    // sample.
                    beatsPerSample = tempo / (sampleRate * 60.0);
                    running = true;
                }
            }
        }
        // Without a host clock, a block with signal continues from where the last clocked block
        // ended, at 120 BPM.
        if (! running && signal)
        {
            position = std::max (lastPpqPosition, 0.0);
            beatsPerSample = 120.0 / (sampleRate * 60.0);
            running = true;
        }

        std::array<int, 4> bandRate {}, bandCount {}, lastStep {};
        for (size_t b = 0; b < 4; ++b)
        {
            const int choice = (int) bands[b].rate->load();
            // Choice 0 follows the global rate; any other choice is shifted down by one to become
            // a rate index.
            bandRate[b] = choice == 0 ? globalRate : choice - 1;
            const int own = (int) bands[b].steps->load();
            // An own count below 2 follows the global count; larger ones are capped at 32.
            bandCount[b] = own < 2 ? globalSteps : std::min (own, 32);
        }

        // At block start every band's step and target are set unconditionally, so currentStep is
        // stored again even when it did not change; silent or unclocked blocks leave steps and
        // targets alone.
        if (running && signal)
        {
            for (size_t b = 0; b < 4; ++b)
            {
                const int s = quorvane::engine::stepIndex (position, bandCount[b], bandRate[b], swingNow);
                lastStep[b] = s;
                currentStep[b] = s;
                envelopes[b].target = target ((int) b, s, bandCount[b]);
            }
        }

        // The block views only the processed channels; the dry copy is pushed before the loop
        // overwrites the buffer and is blended back after it.
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
        if (channels > 0)
            mixer.pushDrySamples (block);

        for (int i = 0; i < n; ++i)
        {
            if (running && signal)
            {
                // The position is computed from the block start for each sample rather than
                // accumulated, so rounding does not build up over the block.
                const double at = position + (double) i * beatsPerSample;
                for (size_t b = 0; b < 4; ++b)
                {
                    const int s = quorvane::engine::stepIndex (at, bandCount[b], bandRate[b], swingNow);
                    // Targets are re-evaluated only when a step changes, so a level edited
                    // mid-step takes effect at the next step or the next block start.
                    if (s != lastStep[b])
                    {
                        lastStep[b] = s;
                        currentStep[b] = s;
                        envelopes[b].target = target ((int) b, s, bandCount[b]);
                    }
                }
            }

            for (size_t b = 0; b < 4; ++b)
            {
                auto& e = envelopes[b];
                // With attackStep 1/480 (10 ms at 48 kHz), current goes from 0 to 1 in 480 samples
                // and is clamped there.
                if (e.target > e.current)
                    e.current = std::min (e.current + e.attackStep, e.target);
                else if (e.current > e.target)
                    e.current = std::max (e.current - e.releaseStep, e.target);
                smoothedGain[b] += (e.current - smoothedGain[b]) * coefficient;
            }

            for (int c = 0; c < channels; ++c)
            {
                float lower, upper, sub, lowBand, mid, highBand;
                // The middle crossover splits first, then the lowest and highest split each half,
                // giving four bands in the order of smoothedGain.
                split.processSample (c, buffer.getSample (c, i), lower, upper);
                low.processSample (c, lower, sub, lowBand);
                high.processSample (c, upper, mid, highBand);
                // The parentheses fix the order of the float additions; a different order can
                // change the low bits that tests compare exactly.
                const float y = ((sub * smoothedGain[0] + lowBand * smoothedGain[1]) + mid * smoothedGain[2])
                              + highBand * smoothedGain[3];
                buffer.setSample (c, i, y);
            }
        }

        // Advanced only when a clock ran: 512 samples at 1/24000 beats per sample add about 0.0213
        // beats.
        if (running)
            lastPpqPosition = position + (double) n * beatsPerSample;

        if (channels > 0)
        {
            // The mix read at block start applies to the whole block.
            mixer.setWetMixProportion (mixNow);
            mixer.mixWetSamples (block);
        }
    }

private:
    struct Band
    {
        std::atomic<float>* enable;
        std::atomic<float>* depth;
        std::atomic<float>* rate;
        std::atomic<float>* eucOn;
        std::atomic<float>* eucSteps;
        std::atomic<float>* eucPulses;
        std::atomic<float>* eucOffset;
        std::atomic<float>* phaseOffset;
        std::atomic<float>* steps;
        std::array<std::atomic<float>*, 32> level;
    };

    // Returns the per-sample increment that covers 0 to 1 in ms milliseconds, floored at one
    // sample so it is at most 1; 2 ms at 8 kHz is 16 samples, step 0.0625.
    float rampStep (float ms) const
    {
        const float samples = (ms * 0.001f) * (float) sampleRate;
        return 1.0f / std::max (samples, 1.0f);
    }

    // A band's own step count, when at least 2, overrides its Euclidean step count as the pattern
    // length.
    int patternLengthOf (size_t b) const
    {
        const int own = (int) bands[b].steps->load();
        return own >= 2 ? own : (int) bands[b].eucSteps->load();
    }

    // Returns unity for a disabled band; otherwise the level at the phase-shifted step, wrapped by
    // count and blended by depth: depth 0.8 and level 0.25 give 0.2 + 0.2 = 0.4, level 0 gives
    // 0.2.
    float target (int band, int step, int count) const
    {
        const auto& p = bands[(size_t) band];
        if (p.enable->load() <= 0.5f)
            return 1.0f;
        const int i = (step + (int) p.phaseOffset->load()) % count;
        float v;
        if (p.eucOn->load() > 0.5f)
            v = patterns[(size_t) band][(size_t) (i % patternLengthOf ((size_t) band))] == 1 ? 1.0f : 0.0f;
        else
            v = p.level[(size_t) i]->load();
        const float depth = p.depth->load();
        return (depth * v) + (1.0f - depth);
    }

    void updatePatterns()
    {
        for (size_t b = 0; b < 4; ++b)
            patterns[b] = quorvane::engine::generateEuclideanPattern (patternLengthOf (b), (int) bands[b].eucPulses->load(),
                                                                      (int) bands[b].eucOffset->load());
    }

    // The three compare-and-swaps sort the cutoffs so a <= b <= c whatever order they were set in;
    // each is then held below 0.49 of the sample rate, 3920 Hz at 8 kHz.
    void updateCrossovers()
    {
        float a = crossover[0]->load(), b = crossover[1]->load(), c = crossover[2]->load();
        if (a > b) std::swap (a, b);
        if (b > c) std::swap (b, c);
        if (a > b) std::swap (a, b);
        const float limit = (float) (0.49 * sampleRate);
        split.setCutoffFrequency (std::min (b, limit));
        low.setCutoffFrequency (std::min (a, limit));
        high.setCutoffFrequency (std::min (c, limit));
    }

    std::atomic<float>* mix;
    std::atomic<float>* steps;
    std::atomic<float>* rate;
    std::atomic<float>* swing;
    std::atomic<float>* attack;
    std::atomic<float>* release;
    std::array<std::atomic<float>*, 3> crossover;
    std::array<Band, 4> bands;

    juce::dsp::LinkwitzRileyFilter<float> split, low, high;
    // JUCE's DryWetMixer takes the longest wet latency in samples it must allow for, here 10.
    juce::dsp::DryWetMixer<float> mixer { 10 };
    std::array<quorvane::engine::EuclideanPattern, 4> patterns {};
    std::array<float, 3> lastCrossover {};
    std::array<std::array<int, 3>, 4> lastEuclid {};
    std::array<int, 4> lastBandSteps {};
    float lastAttack = -1.0f, lastRelease = -1.0f, coefficient = 0.0f;
    // Used by rampStep and the clock; prepare overwrites it.
    double sampleRate = 44100.0;
};
