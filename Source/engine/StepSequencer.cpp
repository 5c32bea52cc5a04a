#include "engine/StepSequencer.h"

namespace quorvane::engine
{
namespace
{
int limitToPattern (int steps) noexcept
{
    return steps < 1 ? 1 : (steps > maxPatternSteps ? maxPatternSteps : steps);
}
} // namespace

int patternLength (int bandSteps, int euclideanSteps) noexcept
{
    // The parameter ranges keep both in 1..32; the limit only guards the pattern's indexing.
    return limitToPattern (bandSteps >= 2 ? bandSteps : euclideanSteps);
}

int phaseShiftedStep (int step, int phaseOffset, int stepCount) noexcept
{
    const int i = (step + phaseOffset) % stepCount;
    return i < 0 ? i + stepCount : i;
}

EuclideanPattern generateEuclideanPattern (int steps, int pulses, int offset) noexcept
{
    EuclideanPattern flags {};

    if (steps > maxPatternSteps)
        steps = maxPatternSteps;
    if (pulses > steps)
        pulses = steps;
    if (pulses <= 0 || steps <= 0)
        return flags;

    int bucket = 0;
    for (int i = 0; i < steps; ++i)
    {
        bucket += pulses;
        if (bucket >= steps)
        {
            bucket -= steps;
            flags[(std::size_t) i] = 1;
        }
    }

    // The offset is not reduced modulo the length: an offset of n or more leaves the fill as it is.
    if (offset > 0 && offset < steps)
    {
        EuclideanPattern rotated {};
        for (int i = 0; i < steps; ++i)
            rotated[(std::size_t) i] = flags[(std::size_t) ((i + offset) % steps)];
        return rotated;
    }

    return flags;
}
} // namespace quorvane::engine
