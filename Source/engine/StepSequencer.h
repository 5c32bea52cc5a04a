#pragma once

#include <array>
#include <cmath>
#include <cstdint>

// The sequencing rules as pure functions of plain parameter values: no state, no allocation,
// safe on the audio thread.
namespace quorvane::engine
{
constexpr int maxPatternSteps = 32;
constexpr int numNoteRates = 10;
constexpr int fallbackRateIndex = 4;   // "1/16"

// Quarter notes per step for each note-rate choice. The triplet lengths are the six-decimal
// values, not 1/3 and 1/6: stored presets and the page were tuned against this grid.
constexpr std::array<double, numNoteRates> noteLengthInBeats {
    4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.333333, 0.166666, 1.5, 0.75
};

using EuclideanPattern = std::array<std::uint8_t, maxPatternSteps>;

// Switch parameters count as on above one half.
inline bool isSwitchOn (float value) noexcept { return value > 0.5f; }

// A double truncated toward zero. Values outside the int range (and NaN) give INT_MIN, which the
// step rules below turn into step 0, instead of undefined behaviour.
inline int truncateToInt (double value) noexcept
{
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int> (value);
    return -2147483647 - 1;
}

// Where a song position stands on a rate's grid: the step interval it lies in (counted from
// position 0; only needed while swing is active, else 0) and the swung step quotient.
struct StepPosition
{
    int interval = 0;
    int quotient = 0;

    bool operator== (const StepPosition& other) const noexcept
    {
        return interval == other.interval && quotient == other.quotient;
    }
    bool operator!= (const StepPosition& other) const noexcept { return ! operator== (other); }
};

inline int validRateIndex (int rateIndex) noexcept
{
    return (rateIndex < 0 || rateIndex >= numNoteRates) ? fallbackRateIndex : rateIndex;
}

// Odd step intervals, counted from position 0, start later by swing * length / 2.
inline StepPosition stepPosition (double positionInBeats, int rateIndex, float swing) noexcept
{
    const double length = noteLengthInBeats[(std::size_t) validRateIndex (rateIndex)];
    StepPosition result;
    double swingOffset = 0.0;

    if (swing > 0.01f)
    {
        result.interval = truncateToInt (positionInBeats / length);
        if (result.interval % 2 == 1)
            swingOffset = ((double) swing * length) * 0.5;
    }

    result.quotient = truncateToInt ((positionInBeats - swingOffset) / length);
    return result;
}

// The step a grid position plays in a cycle of stepCount steps; negative positions give step 0.
inline int stepFromPosition (StepPosition position, int stepCount) noexcept
{
    const int step = position.quotient % stepCount;
    return step < 0 ? 0 : step;
}

// The step a song position falls on.
inline int stepIndex (double positionInBeats, int stepCount, int rateIndex, float swing) noexcept
{
    return stepFromPosition (stepPosition (positionInBeats, rateIndex, swing), stepCount);
}

// Whether a run of positions from first to last stays clear of the int range when converted to
// grid positions, so that stepPosition never decreases along it.
inline bool stepPositionsInRange (double first, double last, int rateIndex) noexcept
{
    const double length = noteLengthInBeats[(std::size_t) validRateIndex (rateIndex)];
    constexpr double limit = 1.0e9;
    return std::abs (first / length) < limit && std::abs (last / length) < limit;
}

// The first sample index in (from, end) whose grid position differs from `at`, the grid position
// of sample `from`, or end if there is none. positionAt (i) must not decrease with i and the run
// must be in range (above). Within one interval the swung quotient cannot decrease either, so the
// samples that share `at` form one unbroken run from `from`; a galloping search finds its end with
// a handful of evaluations instead of one per sample.
template <typename PositionAt>
int nextStepPositionChange (int from, int end, StepPosition at, int rateIndex, float swing, PositionAt&& positionAt)
{
    const auto differs = [&] (int i) { return stepPosition (positionAt (i), rateIndex, swing) != at; };

    int same = from;   // known to share `at`
    int stride = 1;
    int other;         // known to differ

    for (;;)
    {
        const int probe = same + stride;
        if (probe >= end - 1)
        {
            if (end - 1 <= same || ! differs (end - 1))
                return end;
            other = end - 1;
            break;
        }
        if (differs (probe))
        {
            other = probe;
            break;
        }
        same = probe;
        stride *= 2;
    }

    while (other - same > 1)
    {
        const int mid = same + (other - same) / 2;
        if (differs (mid))
            other = mid;
        else
            same = mid;
    }
    return other;
}

// A band's step count: its own when set to 2 or more, otherwise the global one.
inline int bandStepCount (int bandSteps, int globalStepCount) noexcept
{
    return bandSteps < 2 ? globalStepCount : (bandSteps > maxPatternSteps ? maxPatternSteps : bandSteps);
}

// A band's note rate: "Global" (0) follows the global rate, choice k is note rate k - 1.
inline int bandRateIndex (int bandRateChoice, int globalRateIndex) noexcept
{
    return bandRateChoice == 0 ? globalRateIndex : bandRateChoice - 1;
}

// The global step count, limited to 2..32.
inline int globalStepCount (int steps) noexcept
{
    return steps < 2 ? 2 : (steps > maxPatternSteps ? maxPatternSteps : steps);
}

// Length of a band's Euclidean pattern: the band's own step count when that is set, otherwise
// the Euclidean length (which then repeats inside the global cycle).
int patternLength (int bandSteps, int euclideanSteps) noexcept;

// What a band's target gain depends on, besides the step level itself.
struct BandGainInputs
{
    float enable = 1.0f;
    float depth = 1.0f;
    float euclideanOn = 0.0f;
    int phaseOffset = 0;
    int patternLength = 1;
};

// Where the pattern is read for a step: shifted by the phase offset, wrapped into the step count.
int phaseShiftedStep (int step, int phaseOffset, int stepCount) noexcept;

// Depth 0 leaves the band at unity, depth 1 follows the level fully.
inline float gainForLevel (float depth, float level) noexcept
{
    return (depth * level) + (1.0f - depth);
}

// Target gain of a band at a step. pattern is the band's row of 32 Euclidean flags; levelAt (i)
// reads the drawn level of step i and is asked only when the band plays its drawn levels.
template <typename LevelAt>
float targetGain (const BandGainInputs& band, int step, int stepCount, const std::uint8_t* pattern, LevelAt&& levelAt)
{
    if (! isSwitchOn (band.enable))
        return 1.0f;

    const int i = phaseShiftedStep (step, band.phaseOffset, stepCount);
    float level;

    if (isSwitchOn (band.euclideanOn))
        level = pattern[i % band.patternLength] == 1 ? 1.0f : 0.0f;
    else
        level = levelAt (i);

    return gainForLevel (band.depth, level);
}

// Accumulator ("bucket") fill of k pulses over n steps, then rotated left by the offset when
// 0 < offset < n. Pulses above n fill every step; no pulses or no steps give an empty pattern.
EuclideanPattern generateEuclideanPattern (int steps, int pulses, int offset) noexcept;
} // namespace quorvane::engine
