#pragma once

#include <juce_core/juce_core.h>

// Every parameter identifier is built here; the rest of the code addresses parameters through
// these names only.
namespace quorvane::ids
{
constexpr int numBands = 4;
constexpr int maxSteps = 32;
constexpr int numNoteRates = 10;

// The per-band settings, in layout order; each identifier is "band<b>_" followed by the suffix.
// Declared before the global names below: g++ takes enumerators declared after a global of the
// same name (rate, steps) for shadowing it, although a scoped enumerator never can.
enum class BandSetting { enable, depth, rate, eucOn, eucSteps, eucPulses, eucOffset, phaseOffset, steps };
constexpr int numBandSettings = 9;
const char* bandSettingSuffix (BandSetting setting);

inline constexpr const char* mix = "mix";
inline constexpr const char* steps = "steps";
inline constexpr const char* rate = "rate";
inline constexpr const char* swing = "swing";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* crossover1 = "crossover_1";
inline constexpr const char* crossover2 = "crossover_2";
inline constexpr const char* crossover3 = "crossover_3";
inline constexpr const char* freqLow = "freq_low";
inline constexpr const char* freqHigh = "freq_high";

// "Sub", "Low", "Mid", "High"
const char* bandName (int band);

juce::String bandParamId (int band, BandSetting setting);   // e.g. "band2_euc_pulses"
juce::String stepParamId (int band, int step);              // e.g. "step_b3_s31"

// The ten note-rate choices of "rate"; a band's rate list puts "Global" before them.
juce::StringArray noteRateNames();
juce::StringArray bandRateNames();
} // namespace quorvane::ids
