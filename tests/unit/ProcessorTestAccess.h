#pragma once

#include "PluginProcessor.h"

// The processor's private audio-path state, opened to the unit tests only.
struct QuorvaneProcessorTestAccess
{
    using P = QuorvaneAudioProcessor;

    static void applyFactoryPreset (P& p, int index) { p.applyFactoryPreset (index); }
    static void initialiseFactoryPresets (P& p) { p.initialiseFactoryPresets(); }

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
};
