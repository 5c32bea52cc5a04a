/*
 * Gives the unit tests static forwarding functions into the processor's private audio-path
 * members; the struct holds no state of its own and every function takes the processor by
 * reference. Most functions return copies (a pattern row, the cutoffs, one band's envelope), so a
 * test can keep them after further processing without seeing them change. cachedPointers returns
 * live pointers instead, which tests compare by address. audioPathState packs all state that lasts
 * between blocks into one vector of doubles, so two moments can be compared with a single ==.
 */
#pragma once

#include "PluginProcessor.h"

// The processor's private audio-path state, opened to the unit tests only.
struct QuorvaneProcessorTestAccess
{
    using P = QuorvaneAudioProcessor;

    static void applyFactoryPreset (P& p, int index) { p.applyFactoryPreset (index); }
    static void initialiseFactoryPresets (P& p) { p.initialiseFactoryPresets(); }

    // Order matters: the nine global pointers come first, then for each band its nine named
    // pointers followed by its step pointers. CachedPointersFollowTheirParameters matches this
    // order against the parameter layout.
    static std::vector<std::atomic<float>*> cachedPointers (P& p)
    {
        std::vector<std::atomic<float>*> all { p.mixParam, p.stepsParam, p.rateParam, p.swingParam, p.attackParam,
                                               p.releaseParam, p.crossover1Param, p.crossover2Param, p.crossover3Param };
        for (auto& band : p.bandParams)
        {
            for (auto* ptr : { band.enable, band.depth, band.rate, band.eucOn, band.eucSteps, band.eucPulses,
                               band.eucOffset, band.phaseOffset, band.steps })
                all.push_back (ptr);
            for (auto* ptr : band.step)
                all.push_back (ptr);
        }
        return all;
    }

    static float targetGain (const P& p, int band, int step, int stepCount)
    {
        return p.getTargetGainForBand (band, step, stepCount);
    }

    static quorvane::engine::EuclideanPattern euclideanRow (const P& p, int band)
    {
        quorvane::engine::EuclideanPattern row;
        // The band's flags are copied into a fresh pattern, so the caller holds a value that later
        // processing cannot change.
        std::copy (std::begin (p.euclideanPatterns[band]), std::end (p.euclideanPatterns[band]), row.begin());
        return row;
    }

    struct Cutoffs { float low, middle, high; };
    static Cutoffs cutoffs (const P& p)
    {
        return { p.crossoverLow.getCutoffFrequency(), p.crossoverSplit.getCutoffFrequency(),
                 p.crossoverHigh.getCutoffFrequency() };
    }

    struct Envelope { float current, target, attackStep, releaseStep, smoothed; };
    static Envelope envelope (const P& p, int band)
    {
        // The band's smoothed gain lives beside the envelope in the processor, not inside it, and
        // is returned in the same struct.
        const auto& e = p.envelopes[(size_t) band];
        return { e.current, e.target, e.attackStep, e.releaseStep, p.smoothedGain[(size_t) band] };
    }

    static double lastPpqPosition (const P& p) { return p.lastPpqPosition; }

    // Every value the audio path keeps between blocks, flattened, so two moments can be compared.
    static std::vector<double> audioPathState (const P& p)
    {
        // Atomics are loaded, and integers and flags are widened to double, so every entry has one
        // type. The order is fixed, so two equal vectors mean equal state entry by entry.
        std::vector<double> all { p.lastPpqPosition, p.smoothingCoefficient, p.lastAttackMs, p.lastReleaseMs,
                                  p.sampleRate, p.crossoverLow.getCutoffFrequency(),
                                  p.crossoverSplit.getCutoffFrequency(), p.crossoverHigh.getCutoffFrequency(),
                                  (double) p.hasSignal.load() };
        for (size_t b = 0; b < p.envelopes.size(); ++b)
        {
            const auto& e = p.envelopes[b];
            all.insert (all.end(), { e.current, e.target, e.attackStep, e.releaseStep, p.smoothedGain[b],
                                     (double) p.currentStep[b].load(), (double) p.lastBandSteps[b],
                                     (double) p.lastEuclid[b].steps, (double) p.lastEuclid[b].pulses,
                                     (double) p.lastEuclid[b].offset });
            for (auto flag : p.euclideanPatterns[b])
                all.push_back (flag);
        }
        for (auto c : p.lastCrossover)
            all.push_back (c);
        return all;
    }
};
