#pragma once

#include <array>
#include <functional>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define QUORVANE_GAIN_ENVELOPE_SSE 1
#else
 #define QUORVANE_GAIN_ENVELOPE_SSE 0
#endif

// The four band gains of one sample: each band's envelope ramps linearly towards its target
// (attack up, release down) and a one-pole smoother rounds off the corners. Where the processor
// has SSE2 the four bands move together in one vector; every lane does the same float operations
// in the same order as the per-band rules, so both give the same bits.
namespace quorvane::engine
{
// One band's envelope one sample on: a linear ramp towards the target, never past it.
inline float rampedTowards (float now, float goal, float attackStep, float releaseStep) noexcept
{
    const float raised = now + attackStep, lowered = now - releaseStep;
    const float rising = goal < raised ? goal : raised;      // std::min (raised, goal)
    const float falling = lowered < goal ? goal : lowered;   // std::max (lowered, goal)
    return goal > now ? rising : (now > goal ? falling : now);
}

// One band's smoothed gain one sample on, following the envelope's new value.
inline float smoothedTowards (float smoothed, float next, float coefficient) noexcept
{
    return smoothed + (next - smoothed) * coefficient;
}

struct GainEnvelopes
{
    static constexpr int numBands = 4;

    alignas (16) std::array<float, numBands> current {};
    alignas (16) std::array<float, numBands> target {};
    alignas (16) std::array<float, numBands> attackStep {};
    alignas (16) std::array<float, numBands> releaseStep {};
    alignas (16) std::array<float, numBands> smoothed {};
    float smoothingCoefficient = 0.0f;

    // Moves every band one sample on.
    void step() noexcept
    {
       #if QUORVANE_GAIN_ENVELOPE_SSE
        const Rates rates = loadRates();
        const auto next = rampedLanes (rates, _mm_load_ps (current.data()));
        const auto smoothedNext = smoothedLanes (rates, _mm_load_ps (smoothed.data()), next);
        _mm_store_ps (current.data(), next);
        _mm_store_ps (smoothed.data(), smoothedNext);
       #else
        for (size_t b = 0; b < numBands; ++b)
        {
            const float next = rampedTowards (current[b], target[b], attackStep[b], releaseStep[b]);
            smoothed[b] = smoothedTowards (smoothed[b], next, smoothingCoefficient);
            current[b] = next;
        }
       #endif
    }

    // True when a step would leave every value as it is: then nothing moves again until a target
    // changes, and the smoothed gains can be used as they are.
    bool settled() const noexcept
    {
       #if QUORVANE_GAIN_ENVELOPE_SSE
        const Rates rates = loadRates();
        const auto now = _mm_load_ps (current.data());
        const auto next = rampedLanes (rates, now);
        const auto smoothedNow = _mm_load_ps (smoothed.data());
        const auto same = _mm_and_ps (_mm_cmpeq_ps (next, now), _mm_cmpeq_ps (smoothedLanes (rates, smoothedNow, next), smoothedNow));
        return _mm_movemask_ps (same) == 0xf;
       #else
        // Exact comparison on purpose: only a true fixed point may be skipped.
        const std::equal_to<float> same;
        bool still = true;
        for (size_t b = 0; b < numBands; ++b)
        {
            const float next = rampedTowards (current[b], target[b], attackStep[b], releaseStep[b]);
            still = still && same (next, current[b]) && same (smoothedTowards (smoothed[b], next, smoothingCoefficient), smoothed[b]);
        }
        return still;
       #endif
    }

private:
   #if QUORVANE_GAIN_ENVELOPE_SSE
    // The per-band rules above, four lanes at a time.
    struct Rates
    {
        __m128 goal, attack, release, coefficient;
    };

    Rates loadRates() const noexcept
    {
        return { _mm_load_ps (target.data()), _mm_load_ps (attackStep.data()), _mm_load_ps (releaseStep.data()),
                 _mm_set1_ps (smoothingCoefficient) };
    }

    // mask ? a : b, lane by lane.
    static __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
    }

    static __m128 rampedLanes (const Rates& r, __m128 now) noexcept
    {
        const auto raised = _mm_add_ps (now, r.attack);
        const auto lowered = _mm_sub_ps (now, r.release);
        // minps (a, b) is a < b ? a : b and maxps (a, b) is a > b ? a : b, the very choices of the
        // per-band rule, NaN and signed zeros included.
        const auto rising = _mm_min_ps (r.goal, raised);
        const auto falling = _mm_max_ps (r.goal, lowered);
        return select (_mm_cmpgt_ps (r.goal, now), rising, select (_mm_cmpgt_ps (now, r.goal), falling, now));
    }

    static __m128 smoothedLanes (const Rates& r, __m128 smoothedNow, __m128 next) noexcept
    {
        return _mm_add_ps (smoothedNow, _mm_mul_ps (_mm_sub_ps (next, smoothedNow), r.coefficient));
    }
   #endif
};
} // namespace quorvane::engine
