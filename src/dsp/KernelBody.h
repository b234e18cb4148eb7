// The compressor's per-sample work. Included once per instruction set (KernelBaseline.cpp,
// KernelAvx2.cpp) with ZUVO_KERNEL_ISA naming the namespace; all else has internal linkage,
// so no function built for one instruction set can be linked in place of another's.
//
// process() works through the block in chunks, each in three passes:
//   measureLevels  input gain and the linked peak level in dB, vectorised;
//   runGainCell    the feed-back gain cell and fatigue, the one true recurrence;
//   render         linear gain and saturator (vectorised), then the DC blocker and output
//                  gain, two short recurrences.
//
// docs/GAIN-CELL.md derives the gain cell's expansion; the names below follow it.

#include "CoreState.h"
#include "FastMath.h"
#include "GainComputer.h"
#include "Kernel.h"
#include "ReleaseCoefficient.h"

#include <cstring>

#ifndef ZUVO_KERNEL_ISA
#error "ZUVO_KERNEL_ISA must name the instruction set this build of the kernel is for"
#endif

namespace zuvocomp::kernel::ZUVO_KERNEL_ISA
{
namespace
{
using detail::CoreState;
using fastmath::expm1Of;
using fastmath::expOf;
using fastmath::logOf;

constexpr int chunkSize = CoreState::chunkSize;
constexpr double dbToLinFactor = 0.11512925464970229; // ln(10) / 20
constexpr double lnToDb = 8.6858896380650365; // 20 / ln(10)
constexpr double levelFloor = 1e-6; // added to the peak, so silence reads −120 dB, not −∞
constexpr double flushBelow = 1e-9; // gain (dB) and fatigue this close to 0 end a call at 0: no denormals
constexpr double fatiguePerDb = 1.0 / 12.0; // fatigue's target per dB of reduction: full at 12 dB

#if defined(ZUVO_KERNEL_COUNTS_FALLBACKS)
} // namespace
// Test builds only: the samples the expansion handed to Newton's method, so that a test can see
// the expansion doing its work. The shipped builds do not define it.
long long newtonFallbacks = 0;
namespace
{
#endif

#if defined(__AVX2__)
constexpr int lanes = 4;
#else
constexpr int lanes = 2;
#endif
using Vec = double __attribute__ ((vector_size (8 * lanes)));
using FloatVec = float __attribute__ ((vector_size (4 * lanes)));

constexpr int roundUp (int n) noexcept
{
    return (n + lanes - 1) / lanes * lanes;
}

inline Vec load (const double* p) noexcept
{
    Vec value;
    std::memcpy (&value, p, sizeof value);
    return value;
}
inline void store (double* p, Vec value) noexcept
{
    std::memcpy (p, &value, sizeof value);
}
// The conversion as one instruction: the generic one goes through memory for half the lanes.
inline Vec loadFloats (const float* p) noexcept
{
#if defined(__AVX2__)
    float __attribute__ ((vector_size (16))) floats;
    std::memcpy (&floats, p, sizeof floats);
    return __builtin_ia32_cvtps2pd256 (floats);
#elif defined(__SSE2__)
    double pair; // the two floats as one 64-bit load
    std::memcpy (&pair, p, sizeof pair);
    const double __attribute__ ((vector_size (16))) low { pair, 0.0 };
    float __attribute__ ((vector_size (16))) floats;
    std::memcpy (&floats, &low, sizeof floats);
    return __builtin_ia32_cvtps2pd (floats);
#else
    FloatVec floats;
    std::memcpy (&floats, p, sizeof floats);
    return __builtin_convertvector(floats, Vec);
#endif
}
// lhs < rhs ? lhs : rhs, lane by lane. The compiler does not always see that this is one
// minpd (maxpd for the other), and without SSE4.1 a blend costs three instructions more.
inline Vec vmin (Vec lhs, Vec rhs) noexcept
{
#if defined(__AVX2__)
    return __builtin_ia32_minpd256 (lhs, rhs);
#elif defined(__SSE2__)
    return __builtin_ia32_minpd (lhs, rhs);
#else
    return lhs < rhs ? lhs : rhs;
#endif
}
inline Vec vmax (Vec lhs, Vec rhs) noexcept
{
#if defined(__AVX2__)
    return __builtin_ia32_maxpd256 (lhs, rhs);
#elif defined(__SSE2__)
    return __builtin_ia32_maxpd (lhs, rhs);
#else
    return lhs > rhs ? lhs : rhs;
#endif
}
inline Vec vabs (Vec value) noexcept
{
    using Bits = unsigned long long __attribute__ ((vector_size (sizeof (Vec))));
    Bits bits;
    std::memcpy (&bits, &value, sizeof bits);
    bits &= 0x7fffffffffffffffull; // the sign bit cleared
    std::memcpy (&value, &bits, sizeof value);
    return value;
}
// Every lane below zero (not −0): a compare and a test of its mask where the instruction set
// has one.
inline bool allNegative (Vec values) noexcept
{
    const auto negative = values < Vec {};
#if defined(__AVX2__)
    Vec mask;
    std::memcpy (&mask, &negative, sizeof mask);
    return __builtin_ia32_movmskpd256 (mask) == (1 << lanes) - 1;
#elif defined(__SSE2__)
    Vec mask;
    std::memcpy (&mask, &negative, sizeof mask);
    return __builtin_ia32_movmskpd (mask) == (1 << lanes) - 1;
#else
    for (int lane = 0; lane < lanes; ++lane)
        if (negative[lane] == 0)
            return false;
    return true;
#endif
}
inline double smin (double lhs, double rhs) noexcept
{
    return lhs < rhs ? lhs : rhs;
}
inline double sabs (double value) noexcept
{
    return __builtin_fabs (value); // one bitwise and; a compare and a select otherwise
}

// A non-finite sample must not reach the running state: it would stay there for good.
inline Vec finiteOrZero (Vec x) noexcept
{
    return x - x == 0.0 ? x : Vec {};
}

/** The one-pole glide of a gain towards its target, or, once it has arrived at a value the
    step leaves unchanged, that value: the same numbers as running the step, without a
    recurrence to wait on. */
struct Glide
{
    double coeff, targetShare; // targetShare = (1 − coeff) · target

    double advance (double gain) const noexcept { return gain * coeff + targetShare; }

    void fill (double& gain, double* out, int n) const noexcept
    {
        if (advance (gain) == gain)
        {
            for (int i = 0; i < n; ++i)
                out[i] = gain;
            return;
        }
        for (int i = 0; i < n; ++i)
            out[i] = gain = advance (gain);
    }
};

/** The floats at p as doubles, count of them and zeros after. */
inline Vec loadFloats (const float* p, int count) noexcept
{
    if (count >= lanes)
        return loadFloats (p);
    alignas (64) float tail[lanes] {};
    for (int lane = 0; lane < count; ++lane)
        tail[lane] = p[lane];
    return loadFloats (tail);
}

void measureLevels (CoreState& s, const float* left, const float* right, int n) noexcept
{
    const int padded = roundUp (n);
    alignas (64) double gains[chunkSize + lanes];
    if (padded > 0)
        store (gains + padded - lanes, Vec {}); // lanes past n
    Glide { s.gainSmoothCoeff, (1.0 - s.gainSmoothCoeff) * s.inputGainTarget }.fill (s.inputGain, gains, n);

    for (int i = 0; i < padded; i += lanes)
    {
        const Vec inputGain = load (gains + i);
        const Vec xL = inputGain * finiteOrZero (loadFloats (left + i, n - i));
        const Vec xR = right != nullptr ? inputGain * finiteOrZero (loadFloats (right + i, n - i)) : xL;
        store (s.input[0] + i, xL);
        store (s.input[1] + i, xR);
        store (s.levelDb + i, logOf (vmax (vabs (xL), vabs (xR)) + levelFloor) * lnToDb);
    }
}

//==============================================================================
// The gain cell. Each sample solves G = a·g0 − m·D(G), m = 1 − a, for its gain G, where g0 is
// the previous sample's gain, a the smoothing coefficient and D the demand at the overshoot
// level + G − threshold. The algorithm's own way is four Newton steps from g0, each waiting on
// a division: about 100 cycles a sample, all on the chain from one sample's gain to the next.
//
// Here, while the release coefficient a holds (it is refreshed every 32 samples, so for up
// to 32 samples), the cell works in u = overshoot + W/2 (W the knee's width) and c, where the
// equation reads
//     u − base − c + m·D(u) = 0,   base = level − threshold + W/2,
// and c = a·g0 + (fatigue's share of the threshold) is the only part that needs the
// previous gain. Before the chain runs, a vectorised pass expands each sample's solution
// φ(c) = m·D(u(c)) as a fourth-degree polynomial in δ = c − cRef about a point cRef near where
// c will be; the chain then evaluates G = a·g0 − φ(c), a handful of multiply-adds. A sample
// whose c lands too far from its expansion point, whose solution crosses into another piece
// of the knee, or that attacks instead of releasing (then G < g0), is solved the algorithm's
// own way; the same happens to any sample the expansion cannot vouch for to 1e-15 dB.

/** The demand D and its slope D′ in u: 0 below the knee (u < 0), quadratic·u² + quartic·u⁴
    in it (0 ≤ u ≤ W), k·e + kCurve·e² above it (e = u − W/2); kCurve = k · ratio curve / 20. */
struct Curve
{
    double k, kCurve, w;
    double quadratic = k / (2.0 * w), quartic = kCurve / (4.0 * w * w);

    /** D and D′ without branches: the knee's polynomial at u held to the knee, plus what
        the straight law adds beyond it (the two join with equal value and slope). */
    void at (Vec u, Vec& demand, Vec& demandSlope) const noexcept
    {
        const Vec uKnee = vmin (vmax (u, Vec {}), Vec {} + w), beyond = vmax (u - w, Vec {});
        const Vec uKnee2 = uKnee * uKnee;
        demand = uKnee2 * (quadratic + quartic * uKnee2) + beyond * (k + kCurve * (beyond + w));
        demandSlope = uKnee * (2.0 * quadratic + 4.0 * quartic * uKnee2) + 2.0 * kCurve * beyond;
    }
};

constexpr int segmentSize = 32; // the release coefficient's refresh interval
constexpr double expansionTolerance = 1.0e-15; // dB

// The fifth derivative is taken at cRef, but the remainder needs it at some point between cRef
// and c, where it may be larger: the bound on the remainder counts it twice over. A margin of
// judgement, not a proof; agreement with the plain model to 1e-9 dB is what holds it to account.
constexpr double remainderMargin = 2.0;

// The solution u moves by about δ / F′(u) for a step δ in c (F′ = 1 + m·D′), and the expansion
// holds only within one piece of the knee: a sample may go half the way to the piece's edge,
// which leaves the terms beyond the first room to bend it without crossing.
constexpr double reachShareOfEdge = 0.5;

// The gain's drift over fewer samples after the last Newton solve mostly measures that solve's
// attack, not where the release is heading; the next segment then aims at the present gain.
constexpr int driftMinSamples = 4;

/** φ(c) about cRef, per sample: φ ≈ f0 + f1·δ + f2·δ² + f3·δ³ + f4·δ⁴ with δ = c − cRef,
    good to remainder·|δ|⁵ while |δ| ≤ reach. */
struct Expansion
{
    alignas (64) double cRef[segmentSize + lanes];
    alignas (64) double f0[segmentSize + lanes], f1[segmentSize + lanes], f2[segmentSize + lanes];
    alignas (64) double f3[segmentSize + lanes], f4[segmentSize + lanes];
    alignas (64) double remainder[segmentSize + lanes], reach[segmentSize + lanes];
    // |f4| + remainder·reach: within reach, δ⁴ times this bounds the error of the third degree,
    // so one product tests what the exact bound would pass, nearly always.
    alignas (64) double boundWithinReach[segmentSize + lanes];
};

void expand (const Curve& curve,
             const double* levelDb,
             int n,
             double baseOffset,
             double m,
             double cStart,
             double cDrift,
             Expansion& phi) noexcept
{
    const Vec w = Vec {} + curve.w, zero {}, one = zero + 1.0;
    Vec index;
    for (int lane = 0; lane < lanes; ++lane)
        index[lane] = lane;

    for (int j = 0; j < roundUp (n); j += lanes, index += lanes)
    {
        const Vec base = load (levelDb + j) - baseOffset;
        // Where c is expected; u is taken there as if the demand were 0, and cRef is the c
        // for which that u solves the equation exactly.
        const Vec u = base + (cStart + index * cDrift);
        if (allNegative (u))
        {
            // All below the knee, where the demand and its derivatives are 0 and the general
            // case below would compute exactly these values.
            store (phi.cRef + j, (u - base) + zero);
            store (phi.f0 + j, zero);
            store (phi.f1 + j, zero);
            store (phi.f2 + j, zero);
            store (phi.f3 + j, zero);
            store (phi.f4 + j, zero);
            store (phi.remainder + j, zero);
            store (phi.reach + j, reachShareOfEdge * -u);
            store (phi.boundWithinReach + j, zero);
            continue;
        }
        Vec demand, demandSlope;
        curve.at (u, demand, demandSlope);
        store (phi.cRef + j, (u - base) + m * demand);

        const auto inKnee = (u >= zero) & (u <= w);
        const auto above = u > w;
        const Vec uKnee = vmin (vmax (u, zero), w);
        // m times the second to fourth derivatives of D.
        const Vec mD2 = m
                        * (inKnee ? 2.0 * curve.quadratic + 12.0 * curve.quartic * uKnee * uKnee
                                  : (above ? zero + 2.0 * curve.kCurve : zero));
        const Vec mD3 = m * (inKnee ? 24.0 * curve.quartic * uKnee : zero);
        const Vec mD4 = m * (inKnee ? zero + 24.0 * curve.quartic : zero);

        // With r = 1 / F′ = u′(c): φ′ = 1 − r, φ″ = mD2·r³, φ‴ = mD3·r⁴ − 3·mD2²·r⁵,
        // φ⁗ = mD4·r⁵ − 10·mD2·mD3·r⁶ + 15·mD2³·r⁷, and the fifth bounds the remainder.
        const Vec fPrime = one + m * demandSlope;
        const Vec r = one / fPrime;
        const Vec r2 = r * r, r3 = r2 * r, r4 = r2 * r2, r5 = r4 * r, r6 = r3 * r3, r7 = r6 * r;
        store (phi.f0 + j, m * demand);
        store (phi.f1 + j, one - r);
        store (phi.f2 + j, 0.5 * mD2 * r3);
        store (phi.f3 + j, (mD3 * r4 - 3.0 * mD2 * mD2 * r5) * (1.0 / 6.0));
        const Vec f4 = (mD4 * r5 - 10.0 * mD2 * mD3 * r6 + 15.0 * mD2 * mD2 * mD2 * r7) * (1.0 / 24.0);
        store (phi.f4 + j, f4);
        const Vec fifth = r7
                          * (vabs (15.0 * mD2 * mD4) + vabs (10.0 * mD3 * mD3)
                             + r * (vabs (105.0 * mD2 * mD2 * mD3) + r * vabs (105.0 * mD2 * mD2 * mD2 * mD2)));
        const Vec remainder = fifth * (remainderMargin / 120.0); // 120 = 5!
        store (phi.remainder + j, remainder);

        const Vec edge = inKnee ? vmin (u, w - u) : (above ? u - w : -u);
        const Vec reach = reachShareOfEdge * edge * fPrime;
        store (phi.reach + j, reach);
        store (phi.boundWithinReach + j, vabs (f4) + remainder * reach);
    }
}

constexpr int newtonSteps = 4; // the algorithm's own count
// Newton converges quadratically here (|F″| / 2|F′| stays below 30 for any setting and rate), so
// once a correction is this small the steps still to come could move G by less than 1e-10 dB.
constexpr double newtonSettledDb = 1.0e-6;

/** The algorithm's own solve: up to four Newton steps from g0, stopping once settled.
    levelOverThreshold is the overshoot at a gain of 0 dB, level − effective threshold. */
double solveByNewton (const CoreState& s, double levelOverThreshold, double g0, double releaseCoeff) noexcept
{
    const GainComputer computer { s.k, s.kneeDb, s.ratioCurve };
    auto demand = computer (levelOverThreshold + g0);
    const double a = (g0 > -demand.value) ? s.attackCoeff : releaseCoeff;
    const double aG0 = a * g0;
    const double m = 1.0 - a;

    double g = g0;
    for (int steps = 0;;)
    {
        const double residual = g - aG0 + m * demand.value;
        const double correction = demand.slope == 0.0 ? residual : residual / (1.0 + m * demand.slope);
        g -= correction;
        if (++steps == newtonSteps || (correction < 0.0 ? -correction : correction) < newtonSettledDb)
            break;
        demand = computer (levelOverThreshold + g);
    }
    return g;
}

/** What the chain carries from one sample to the next besides the gain: fatigue's share of
    the next sample's threshold, fd·fatigue, written as shift + gainFactor·gain so that the
    chain need not wait for the fatigue update (within one case of it, the update is linear
    in the gain). */
struct ThresholdShift
{
    double shift, gainFactor;
};

/** Where the expansion points of a segment lie: c is expected at cStart + j·cDrift, and u
    is taken there as if the demand were 0. The expansion pass computes the same numbers. */
struct ExpectedC
{
    double baseOffset, cStart, cDrift;

    double u (double levelDb, int j) const noexcept { return (levelDb - baseOffset) + (cStart + j * cDrift); }
};

/** Every sample of the segment below the knee where its c is expected. */
bool wholeSegmentBelowKnee (const double* levelDb, int n, const ExpectedC& expected) noexcept
{
    for (int j = 0; j < n; ++j)
        if (! (expected.u (levelDb[j], j) < 0.0))
            return false;
    return true;
}

/** Fatigue's update, with every product of the state's constants formed once per segment (the
    same products, so the same numbers): the chain's loop then has only the products with
    fatigue itself to do, and no fields of the state to read again after each store of a gain. */
class FatigueLaw
{
public:
    explicit FatigueLaw (const CoreState& s) noexcept
        : rising (s.fatigueThresholdDb, s.fatigueRiseCoeff),
          falling (s.fatigueThresholdDb, s.fatigueFallCoeff)
    {
    }

    /** After a sample's gain g: fatigue, and its share of the next sample's threshold. */
    void advance (double g, double& fatigue, ThresholdShift& next) const noexcept
    {
        const double depth = smin (-g * fatiguePerDb, 1.0);
        const Case& c = depth > fatigue ? rising : falling;
        next.shift = c.fdCoeff * fatigue;
        next.gainFactor = c.gainFactor;
        if (depth >= 1.0)
        {
            next.shift += c.fullDepthShift;
            next.gainFactor = 0.0;
        }
        fatigue = depth + (fatigue - depth) * c.coeff;
    }

private:
    struct Case
    {
        Case (double fd, double fatigueCoeff) noexcept
            : coeff (fatigueCoeff),
              fdCoeff (fd * fatigueCoeff),
              gainFactor (-fd * (1.0 - fatigueCoeff) * fatiguePerDb),
              fullDepthShift (fd * (1.0 - fatigueCoeff))
        {
        }
        double coeff, fdCoeff, gainFactor, fullDepthShift;
    };
    Case rising, falling;
};

/** The algorithm's own solve for a sample the expansion cannot answer. */
inline double newtonFallback (const CoreState& s,
                              double levelDb,
                              double g0,
                              double a,
                              const ThresholdShift& shift) noexcept
{
#if defined(ZUVO_KERNEL_COUNTS_FALLBACKS)
    ++newtonFallbacks;
#endif
    return solveByNewton (s, levelDb - s.thresholdDb + (shift.shift + shift.gainFactor * g0), g0, a);
}

void runSegment (CoreState& s, int start, int n, ThresholdShift& next) noexcept
{
    const double a = s.releaseCoeff, m = 1.0 - a;
    const double halfKnee = 0.5 * s.kneeDb;
    const double baseOffset = s.thresholdDb - halfKnee; // base = level − baseOffset
    const Curve curve { s.k, s.k * s.ratioCurve / 20.0, s.kneeDb };
    const FatigueLaw fatigueLaw { s };

    double g = s.gainDb, fatigue = s.fatigue;
    ThresholdShift shift = next;
    const double* levelDb = s.levelDb + start;
    double* gainOut = s.gain + start;
    const ExpectedC expected { baseOffset, shift.shift + (a + shift.gainFactor) * g, a * s.gainDrift };

    double steadyFrom = g; // the gain after the last sample solved by Newton's method
    int steadyIndex = 0;

    if (wholeSegmentBelowKnee (levelDb, n, expected))
    {
        // Below the knee the demand and every term of the expansion are 0, so the expansion
        // would answer G = a·g0 for each sample: one multiplication on the chain instead of
        // three steps, and no expansion pass. The same numbers, the same checks and the same
        // fall-back as the general case below.
        for (int j = 0; j < n; ++j)
        {
            const double g0 = g;
            const double u = expected.u (levelDb[j], j);
            const double cRef = u - (levelDb[j] - baseOffset), reach = reachShareOfEdge * -u;
            const double delta = (a + shift.gainFactor) * g0 + (shift.shift - cRef);
            double gain = a * g0;
            if (! (gain >= g0 && sabs (delta) <= reach))
            {
                gain = newtonFallback (s, levelDb[j], g0, a, shift);
                steadyFrom = smin (gain, 0.0);
                steadyIndex = j + 1;
            }
            g = smin (gain, 0.0);
            gainOut[j] = g;
            fatigueLaw.advance (g, fatigue, shift);
        }
    }
    else
    {
        Expansion phi;
        expand (curve, levelDb, n, baseOffset, m, expected.cStart, expected.cDrift, phi);

        for (int j = 0; j < n; ++j)
        {
            // G = a·g0 − φ(δ) with δ = λ·g0 + deltaOffset, the first-order part gathered into
            // one multiply-add on g0 so that only the higher orders wait for δ. The chain
            // carries the third degree only (δ; then δ² beside f2 + f3·δ; then G): the
            // fourth-order term joins, off the chain, only where it is too large to count as
            // part of the error.
            const double g0 = g;
            const double lambda = a + shift.gainFactor, deltaOffset = shift.shift - phi.cRef[j];
            const double linearSlope = a - phi.f1[j] * lambda, linearOffset = phi.f0[j] + phi.f1[j] * deltaOffset;
            const double delta = lambda * g0 + deltaOffset;
            const double delta2 = delta * delta;
            double gain = (linearSlope * g0 - linearOffset) - delta2 * (phi.f2[j] + delta * phi.f3[j]);

            const double distance = sabs (delta), delta4 = delta2 * delta2;
            // Within reach the quick bound passes only samples the exact one passes too; the exact
            // one runs only where the quick one cannot vouch.
            if (! (gain >= g0 && distance <= phi.reach[j]
                   && (delta4 * phi.boundWithinReach[j] <= expansionTolerance
                       || delta4 * (sabs (phi.f4[j]) + phi.remainder[j] * distance) <= expansionTolerance)))
            {
                gain -= delta4 * phi.f4[j];
                if (! (gain >= g0 && distance <= phi.reach[j]
                       && phi.remainder[j] * delta4 * distance <= expansionTolerance))
                {
                    gain = newtonFallback (s, levelDb[j], g0, a, shift);
                    steadyFrom = smin (gain, 0.0);
                    steadyIndex = j + 1;
                }
            }

            g = smin (gain, 0.0);
            gainOut[j] = g;
            fatigueLaw.advance (g, fatigue, shift);
        }
    }

    s.gainDb = g;
    s.fatigue = fatigue;
    next = shift;
    // Where the gain is heading, for the next segment's expansion points.
    s.gainDrift = n - steadyIndex >= driftMinSamples ? (g - steadyFrom) / (n - steadyIndex) : 0.0;
}

void runGainCell (CoreState& s, int n, ThresholdShift& next) noexcept
{
    for (int done = 0; done < n;)
    {
        // Up to and including the sample after which the release coefficient is refreshed.
        int len = n - done;
        if (segmentSize - s.releaseCounter < len)
            len = segmentSize - s.releaseCounter > 1 ? segmentSize - s.releaseCounter : 1;
        runSegment (s, done, len, next);
        s.releaseCounter += len;
        if (s.releaseCounter >= segmentSize)
        {
            s.releaseCoeff = detail::releaseCoefficient (s, s.fatigue);
            s.releaseCounter = 0;
        }
        done += len;
    }
}

//==============================================================================
/** A DC blocker, h = y − y_prev + pole · h_prev, over a group of lanes of consecutive
    samples at once: inside the group as a running sum weighted by powers of the pole, so that
    from one group to the next only one multiply-add waits on the last. */
class DcBlocker
{
public:
    DcBlocker (double dcPole, double in, double out) noexcept
        : pole (dcPole),
          lastIn (Vec {} + in),
          lastOut (Vec {} + out)
    {
        double power = 1.0;
        for (int lane = 0; lane < lanes; ++lane)
            powers[lane] = power *= dcPole;
    }

    Vec run (Vec y) noexcept
    {
#if defined(__AVX2__)
        const Vec step = y - __builtin_shufflevector (lastIn, y, 3, 4, 5, 6); // y_k − y_(k−1)
        Vec h = step + pole * __builtin_shufflevector (Vec {}, step, 0, 4, 5, 6);
        h += (pole * pole) * __builtin_shufflevector (Vec {}, h, 0, 1, 4, 5);
        h += powers * __builtin_shufflevector (lastOut, lastOut, 3, 3, 3, 3);
#else
        const Vec step = y - __builtin_shufflevector (lastIn, y, 1, 2);
        Vec h = step + pole * __builtin_shufflevector (Vec {}, step, 0, 2);
        h += powers * __builtin_shufflevector (lastOut, lastOut, 1, 1);
#endif
        lastIn = y;
        lastOut = h;
        return h;
    }

    /** The state after the first count lanes of the last group. */
    double in (int count = lanes) const noexcept
    {
        return lastIn[count - 1];
    }
    double out (int count = lanes) const noexcept
    {
        return lastOut[count - 1];
    }

private:
    double pole;
    Vec powers; // pole, pole², …
    Vec lastIn, lastOut;
};

//==============================================================================
void render (CoreState& s, float* left, float* right, int n) noexcept
{
    const int padded = roundUp (n);
    const int channels = right != nullptr ? 2 : 1;

    // Lanes past n still hold an earlier chunk's gains; at 0 dB they cannot pass for the deepest.
    for (int i = n; i < padded; ++i)
        s.gain[i] = 0.0;

    alignas (64) double linear[chunkSize + lanes];
    Vec deepest {};
    for (int i = 0; i < padded; i += lanes)
    {
        const Vec g = load (s.gain + i);
        store (linear + i, expOf (g * dbToLinFactor));
        deepest = vmin (deepest, g);
    }

    // (tanh (drive·x + bias) − tanh bias) / (drive · (1 − tanh² bias)) rewritten with the
    // addition theorem as tanh v / (drive · (1 + tanh bias · tanh v)), v = drive·x, and
    // tanh v as M / (M + 2) with M = e^(2v) − 1: one exponential and one division, and for
    // quiet signals no difference of two nearly equal numbers. 0 still maps to exactly 0.
    const Vec limit = Vec {} + 20.0; // tanh (±20) is ±1 in double
    // In locals: the stores into the state's arrays would otherwise have them read again for
    // every group of lanes.
    const double drive = s.drive, scale = s.saturationScale, offset = s.saturationOffset;
    alignas (64) double denominator[2][chunkSize + lanes];
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < padded; i += lanes)
        {
            const Vec v = vmin (vmax (drive * (load (s.input[ch] + i) * load (linear + i)), -limit), limit);
            const Vec expm1TwoV = expm1Of (v + v); // the M above
            store (s.input[ch] + i, expm1TwoV);
            store (denominator[ch] + i, scale * expm1TwoV + offset);
        }

    // Then the division, the DC blockers and the output gain.
    alignas (64) double gains[chunkSize + lanes];
    if (padded > 0)
        store (gains + padded - lanes, Vec {}); // lanes past n
    Glide { s.gainSmoothCoeff, (1.0 - s.gainSmoothCoeff) * s.outputGainTarget }.fill (s.outputGain, gains, n);
    DcBlocker blockerL { s.dcCoeff, s.dcInL, s.dcOutL }, blockerR { s.dcCoeff, s.dcInR, s.dcOutR };
    const auto finish = [n] (float* out, int i, Vec samples) noexcept
    {
        const FloatVec floats = __builtin_convertvector(samples, FloatVec);
        if (n - i >= lanes)
        {
            std::memcpy (out + i, &floats, sizeof floats);
            return;
        }
        // Only the last group goes through memory; indexing the vector itself would send
        // every group there.
        alignas (16) float tail[lanes];
        std::memcpy (tail, &floats, sizeof floats);
        for (int lane = 0; lane < n - i; ++lane)
            out[i + lane] = tail[lane];
    };
    if (channels == 2)
        for (int i = 0; i < padded; i += lanes)
        {
            // One division for both channels: M_L / d_L and M_R / d_R as
            // (M_L · d_R, M_R · d_L) / (d_L · d_R).
            const Vec denominatorL = load (denominator[0] + i), denominatorR = load (denominator[1] + i);
            const Vec shared = 1.0 / (denominatorL * denominatorR);
            const Vec outputGain = load (gains + i);
            finish (left, i, outputGain * blockerL.run (load (s.input[0] + i) * denominatorR * shared));
            finish (right, i, outputGain * blockerR.run (load (s.input[1] + i) * denominatorL * shared));
        }
    else
        for (int i = 0; i < padded; i += lanes)
            finish (left, i, load (gains + i) * blockerL.run (load (s.input[0] + i) / load (denominator[0] + i)));

    // The state after sample n − 1, the last lane that counted.
    const int last = n - (padded - lanes);
    if (n > 0)
    {
        s.dcInL = blockerL.in (last);
        s.dcOutL = blockerL.out (last);
        s.dcInR = blockerR.in (last);
        s.dcOutR = blockerR.out (last);
    }

    double lowest = 0.0;
    for (int lane = 0; lane < lanes; ++lane)
        lowest = smin (lowest, deepest[lane]);
    const auto reduction = static_cast<float> (-lowest);
    if (reduction > s.peakReductionDb)
        s.peakReductionDb = reduction;
}
} // namespace

void process (CoreState& s, float* left, float* right, int numSamples) noexcept
{
    // The first sample of a call takes fatigue's share of its threshold as it stands.
    ThresholdShift next { s.fatigueThresholdDb * s.fatigue, 0.0 };

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = numSamples - start < chunkSize ? numSamples - start : chunkSize;
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        measureLevels (s, l, r, n);
        runGainCell (s, n, next);
        render (s, l, r, n);
    }

    if ((s.gainDb < 0.0 ? -s.gainDb : s.gainDb) < flushBelow)
        s.gainDb = 0.0;
    if (s.fatigue < flushBelow)
        s.fatigue = 0.0;
}
void gainCell (CoreState& s, int numSamples) noexcept
{
    ThresholdShift next { s.fatigueThresholdDb * s.fatigue, 0.0 };
    runGainCell (s, numSamples, next);
}
} // namespace zuvocomp::kernel::ZUVO_KERNEL_ISA
