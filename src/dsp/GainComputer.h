#pragma once

namespace zuvocomp
{
// Internal linkage: the kernels are compiled once per instruction set (see FastMath.h).
namespace
{
/** The static demand D of the gain cell and its slope for an overshoot e (dB above the
    threshold): a soft knee of width w, then k · over · (1 + c · over / 20), a ratio that
    steepens as the overshoot grows. */
struct GainComputer
{
    double k, w, c;
    double halfW = 0.5 * w, invW = 1.0 / w, invTwoW = 0.5 / w, kc = k * c / 20.0;

    struct Demand
    {
        double value, slope;
    };

    Demand operator() (double e) const noexcept
    {
        // e + e is exact, so the knee edges sit exactly where 2e = ±w.
        if (e + e < -w)
            return { 0.0, 0.0 };

        double over = e, overSlope = 1.0;
        if (e + e <= w)
        {
            const double t = e + halfW;
            over = t * t * invTwoW;
            overSlope = t * invW;
        }

        return { over * (k + kc * over), overSlope * (k + 2.0 * kc * over) };
    }
};
} // namespace
} // namespace zuvocomp
