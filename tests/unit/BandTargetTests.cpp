// The processor's target gain reads each band's own parameters: switch, depth, phase offset,
// drawn levels or Euclidean row, and the band's step count against the pattern length.
#include "ProcessorTestAccess.h"
#include "AudioTestHelpers.h"

#include <gtest/gtest.h>

using quorvane::ids::BandSetting;
using Access = QuorvaneProcessorTestAccess;

TEST (BandTarget, ReadsTheBandsOwnParameters)
{
    struct Setting { BandSetting setting; float value; };
    struct Case
    {
        const char* what;
        std::vector<Setting> settings;
        int step, count;
        float expected;
    };
    // Drawn levels of the band under test: step i has level i / 100 (0.00 .. 0.31).
    const Case cases[] = {
        { "drawn level", {}, 7, 16, 0.07f },
        { "depth 0.5", { { BandSetting::depth, 0.5f } }, 20, 32, 0.5f * 0.20f + 0.5f },
        { "switched off", { { BandSetting::enable, 0.0f }, { BandSetting::depth, 1.0f } }, 3, 16, 1.0f },
        { "phase offset 3, step 0", { { BandSetting::phaseOffset, 3 } }, 0, 16, 0.03f },
        { "phase offset 3, step 15", { { BandSetting::phaseOffset, 3 } }, 15, 16, 0.02f },
        { "phase offset 31 wraps", { { BandSetting::phaseOffset, 31 } }, 2, 16, 0.01f },
        { "euclidean pulse", { { BandSetting::eucOn, 1 }, { BandSetting::eucSteps, 8 }, { BandSetting::eucPulses, 3 } }, 2, 16, 1.0f },
        { "euclidean rest", { { BandSetting::eucOn, 1 }, { BandSetting::eucSteps, 8 }, { BandSetting::eucPulses, 3 } }, 3, 16, 0.0f },
        { "euclidean rest at depth 0.3",
          { { BandSetting::eucOn, 1 }, { BandSetting::eucSteps, 8 }, { BandSetting::eucPulses, 3 }, { BandSetting::depth, 0.3f } },
          0, 16, 0.7f },
        { "one pulse in sixteen, step 4 rests",
          { { BandSetting::eucOn, 1 }, { BandSetting::eucSteps, 16 }, { BandSetting::eucPulses, 1 }, { BandSetting::depth, 0.25f } },
          4, 16, 0.75f },
        // The band's own step count 12 is also its pattern length: (12, 5) 001010010101.
        { "own step count", { { BandSetting::eucOn, 1 }, { BandSetting::steps, 12 }, { BandSetting::eucPulses, 5 } }, 11, 12, 1.0f },
        // The 8-step pattern repeats inside a 16-step global cycle: global step 10 is pattern step 2.
        { "pattern repeats in the global cycle", { { BandSetting::eucOn, 1 }, { BandSetting::eucSteps, 8 }, { BandSetting::eucPulses, 3 } }, 10, 16, 1.0f },
    };

    for (const auto& c : cases)
    {
        QuorvaneAudioProcessor p;
        const int band = 2;
        for (int s = 0; s < quorvane::ids::maxSteps; ++s)
            audiotest::setPlain (p, quorvane::ids::stepParamId (band, s), (float) s / 100.0f);
        for (const auto& s : c.settings)
            audiotest::setBand (p, band, s.setting, s.value);
        p.prepareToPlay (48000.0, 64);

        EXPECT_FLOAT_EQ (Access::targetGain (p, band, c.step, c.count), c.expected) << c.what;
        // Other bands keep their defaults: depth 1 and every level 0.
        EXPECT_EQ (Access::targetGain (p, 1, c.step, c.count), 0.0f) << c.what;
    }
}

TEST (BandTarget, FiveStepPatternRestartsWithEachSixteenStepCycle)
{
    QuorvaneAudioProcessor p;
    audiotest::setBand (p, 0, BandSetting::eucOn, 1);
    audiotest::setBand (p, 0, BandSetting::eucSteps, 5);
    audiotest::setBand (p, 0, BandSetting::eucPulses, 1);   // 0 0 0 0 1
    audiotest::setBand (p, 0, BandSetting::steps, 0);
    p.prepareToPlay (48000.0, 64);

    // Step 15 is pattern position 0 again: the pattern restarts with each cycle of 16.
    const float expected[] = { 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 };
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (Access::targetGain (p, 0, s, 16), expected[s]) << "step " << s;
}
