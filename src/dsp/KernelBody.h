// The compressor's per-sample work. Included once per instruction set (KernelBaseline.cpp,
// KernelAvx2.cpp) with ZUVO_KERNEL_ISA naming the namespace; all else has internal linkage,
// so no function built for one instruction set can be linked in place of another's.
//
// process() works through the block in chunks, each in three passes:
//   measureLevels  input gain and the linked peak level in dB, vectorised;
//   runGainCell    the feed-back gain cell and fatigue, the one true recurrence;
//   render         linear gain and saturator (vectorised), then the DC blocker and output
//                  gain, two short recurrences.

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
    Vec v;
    std::memcpy (&v, p, sizeof v);
    return v;
}
inline void store (double* p, Vec v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}
inline Vec loadFloats (const float* p) noexcept
{
    FloatVec f;
    std::memcpy (&f, p, sizeof f);
    return __builtin_convertvector(f, Vec);
}
// a < b ? a : b, lane by lane. The compiler does not always see that this is one minpd
// (maxpd for the other), and without SSE4.1 a blend costs three instructions more.
inline Vec vmin (Vec a, Vec b) noexcept
{
#if defined(__AVX2__)
    return __builtin_ia32_minpd256 (a, b);
#elif defined(__SSE2__)
    return __builtin_ia32_minpd (a, b);
#else
    return a < b ? a : b;
#endif
}
inline Vec vmax (Vec a, Vec b) noexcept
{
#if defined(__AVX2__)
    return __builtin_ia32_maxpd256 (a, b);
#elif defined(__SSE2__)
    return __builtin_ia32_maxpd (a, b);
#else
    return a > b ? a : b;
#endif
}
inline Vec vabs (Vec a) noexcept
{
    using Bits = unsigned long long __attribute__ ((vector_size (sizeof (Vec))));
    Bits bits;
    std::memcpy (&bits, &a, sizeof bits);
    bits &= 0x7fffffffffffffffull; // the sign bit cleared
    std::memcpy (&a, &bits, sizeof a);
    return a;
}
#if ! defined(__AVX2__)
// Every lane below zero (not −0): a compare and a test of its mask where the instruction set
// has one.
inline bool allNegative (Vec a) noexcept
{
    const auto negative = a < Vec {};
#if defined(__SSE2__)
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
#endif
inline double smin (double a, double b) noexcept
{
    return a < b ? a : b;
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
    double coeff, step; // step = (1 − coeff) · target

    double next (double gain) const noexcept { return gain * coeff + step; }

    void fill (double& gain, double* out, int n) const noexcept
    {
        if (next (gain) == gain)
        {
            for (int i = 0; i < n; ++i)
                out[i] = gain;
            return;
        }
        for (int i = 0; i < n; ++i)
            out[i] = gain = next (gain);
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
        const Vec g = load (gains + i);
        const Vec xL = g * finiteOrZero (loadFloats (left + i, n - i));
        const Vec xR = right != nullptr ? g * finiteOrZero (loadFloats (right + i, n - i)) : xL;
        store (s.input[0] + i, xL);
        store (s.input[1] + i, xR);
        store (s.levelDb + i, logOf (vmax (vabs (xL), vabs (xR)) + 1e-6) * lnToDb);
    }
}

//==============================================================================
// The gain cell. Each sample solves G = a·g0 − (1 − a)·D(G) for its gain G, where g0 is the
// previous sample's gain and D the demand at the overshoot level + G − threshold. The
// algorithm's own way is four Newton steps from g0, each waiting on a division: about 100
// cycles a sample, all on the chain from one sample's gain to the next.
//
// Here, while the release coefficient a holds (it is refreshed every 32 samples, so for up
// to 32 samples), the cell works in u = overshoot + W/2 and c, where the equation reads
//     u − base − c + m·D(u) = 0,   m = 1 − a,   base = level − threshold + W/2,
// and c = a·g0 + (fatigue's share of the threshold) is the only part that needs the
// previous gain. Before the chain runs, a vectorised pass expands each sample's solution
// φ(c) = m·D(u(c)) as a fourth-degree polynomial in c about a point near where c will be;
// the chain then evaluates G = a·g0 − φ(c), a handful of multiply-adds. A sample whose c
// lands too far from its expansion point, whose solution crosses into another piece of the
// knee, or that attacks instead of releasing (then G < g0), is solved the algorithm's own
// way; the same happens to any sample the expansion cannot vouch for to 1e-15 dB.

/** The demand and its derivatives in u: 0 below the knee (u < 0), a quartic in the knee
    (0 ≤ u ≤ W), k·e + kc·e² above it (e = u − W/2). */
struct Curve
{
    double k, kc, w;
    double a = k / (2.0 * w), b = kc / (4.0 * w * w);

    /** D and D′ without branches: the knee's polynomial at u held to the knee, plus what
        the straight law adds beyond it (the two join with equal value and slope). */
    void at (Vec u, Vec& d, Vec& d1) const noexcept
    {
        const Vec c = vmin (vmax (u, Vec {}), Vec {} + w), v = vmax (u - w, Vec {});
        const Vec c2 = c * c;
        d = c2 * (a + b * c2) + v * (k + kc * (v + w));
        d1 = c * (2.0 * a + 4.0 * b * c2) + 2.0 * kc * v;
    }
};

constexpr int segmentSize = 32; // the release coefficient's refresh interval
constexpr double expansionTolerance = 1.0e-15; // dB

/** φ(c) about cRef, per sample: φ ≈ f0 + f1·δ + f2·δ² + f3·δ³ + f4·δ⁴ with δ = c − cRef,
    good to c5·|δ|⁵ while |δ| ≤ reach. */
struct Expansion
{
    alignas (64) double cRef[segmentSize + lanes];
    alignas (64) double f0[segmentSize + lanes], f1[segmentSize + lanes], f2[segmentSize + lanes];
    alignas (64) double f3[segmentSize + lanes], f4[segmentSize + lanes];
    alignas (64) double c5[segmentSize + lanes], reach[segmentSize + lanes];
};

void expand (const Curve& curve,
             const double* levelDb,
             int n,
             double baseOffset,
             double m,
             double cStart,
             double cDrift,
             Expansion& x) noexcept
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
#if ! defined(__AVX2__)
        if (allNegative (u))
        {
            // All below the knee, where the demand and its derivatives are 0 and the general
            // case below would compute exactly these values. Only in the default build: with
            // AVX2 this pass hides behind the chain of the segment before, and the branch
            // costs more than the work it skips (measured: 4 % slower there, 3 to 8 % faster here).
            store (x.cRef + j, (u - base) + zero);
            store (x.f0 + j, zero);
            store (x.f1 + j, zero);
            store (x.f2 + j, zero);
            store (x.f3 + j, zero);
            store (x.f4 + j, zero);
            store (x.c5 + j, zero);
            store (x.reach + j, 0.5 * -u);
            continue;
        }
#endif
        Vec d, d1;
        curve.at (u, d, d1);
        store (x.cRef + j, (u - base) + m * d);

        const auto inKnee = (u >= zero) & (u <= w);
        const auto above = u > w;
        const Vec c = vmin (vmax (u, zero), w);
        // m times the second to fourth derivatives of D.
        const Vec d2 = m * (inKnee ? 2.0 * curve.a + 12.0 * curve.b * c * c : (above ? zero + 2.0 * curve.kc : zero));
        const Vec d3 = m * (inKnee ? 24.0 * curve.b * c : zero);
        const Vec d4 = m * (inKnee ? zero + 24.0 * curve.b : zero);

        // With r = 1 / (1 + m·D′) = u′(c): φ′ = 1 − r, φ″ = d2·r³, φ‴ = d3·r⁴ − 3·d2²·r⁵,
        // φ⁗ = d4·r⁵ − 10·d2·d3·r⁶ + 15·d2³·r⁷, and the fifth bounds the remainder.
        const Vec fp = one + m * d1;
        const Vec r = one / fp;
        const Vec r2 = r * r, r3 = r2 * r, r4 = r2 * r2, r5 = r4 * r, r6 = r3 * r3, r7 = r6 * r;
        store (x.f0 + j, m * d);
        store (x.f1 + j, one - r);
        store (x.f2 + j, 0.5 * d2 * r3);
        store (x.f3 + j, (d3 * r4 - 3.0 * d2 * d2 * r5) * (1.0 / 6.0));
        store (x.f4 + j, (d4 * r5 - 10.0 * d2 * d3 * r6 + 15.0 * d2 * d2 * d2 * r7) * (1.0 / 24.0));
        const Vec fifth = r7
                          * (vabs (15.0 * d2 * d4) + vabs (10.0 * d3 * d3)
                             + r * (vabs (105.0 * d2 * d2 * d3) + r * vabs (105.0 * d2 * d2 * d2 * d2)));
        store (x.c5 + j, fifth * (2.0 / 120.0)); // twice the remainder's coefficient, for safety

        // The solution moves by about r·δ; half the way to the piece's edge is allowed.
        const Vec edge = inKnee ? vmin (u, w - u) : (above ? u - w : -u);
        store (x.reach + j, 0.5 * edge * fp);
    }
}

/** The algorithm's own solve: four Newton steps from g0, stopping once a step is below
    1e-6 dB (Newton converges quadratically here, |F''| / 2|F'| stays below 30 for any
    setting and rate, so the steps still to come could move G by less than 1e-10 dB). */
double solveByNewton (const CoreState& s, double base, double g0, double releaseCoeff) noexcept
{
    const GainComputer computer { s.k, s.kneeDb, s.ratioCurve };
    auto demand = computer (base + g0);
    const double a = (g0 > -demand.value) ? s.attackCoeff : releaseCoeff;
    const double aG0 = a * g0;
    const double oneMinusA = 1.0 - a;

    double g = g0;
    for (int step = 0;;)
    {
        const double f = g - aG0 + oneMinusA * demand.value;
        const double delta = demand.slope == 0.0 ? f : f / (1.0 + oneMinusA * demand.slope);
        g -= delta;
        if (++step == 4 || (delta < 0.0 ? -delta : delta) < 1.0e-6)
            break;
        demand = computer (base + g);
    }
    return g;
}

/** What the chain carries from one sample to the next besides the gain: fatigue's share of
    the next sample's threshold, fd·fatigue, written as shift + slope·gain so that the
    chain need not wait for the fatigue update (within one case of it, the update is linear
    in the gain). */
struct ThresholdShift
{
    double shift, slope;
};

void runSegment (CoreState& s, int start, int n, ThresholdShift& next) noexcept
{
    const double a = s.releaseCoeff, m = 1.0 - a;
    const double halfKnee = 0.5 * s.kneeDb;
    const double baseOffset = s.thresholdDb - halfKnee; // base = level − baseOffset
    const double fd = s.fatigueThresholdDb;
    const double rise = s.fatigueRiseCoeff, fall = s.fatigueFallCoeff;
    const Curve curve { s.k, s.k * s.ratioCurve / 20.0, s.kneeDb };

    double g = s.gainDb, fatigue = s.fatigue;
    const double* levelDb = s.levelDb + start;
    double* gainOut = s.gain + start;

    Expansion x;
    const double cStart = next.shift + (a + next.slope) * g;
    expand (curve, levelDb, n, baseOffset, m, cStart, a * s.gainDrift, x);

    double shift = next.shift, slope = next.slope;
    double steadyFrom = g; // the gain after the last sample solved by Newton's method
    int steadyIndex = 0;

    for (int j = 0; j < n; ++j)
    {
        // G = a·g0 − φ(δ) with δ = λ·g0 + k, the first-order part gathered into one
        // multiply-add on g0 so that only the higher orders wait for δ.
        const double g0 = g;
        const double lambda = a + slope, k = shift - x.cRef[j];
        const double linearSlope = a - x.f1[j] * lambda, linearOffset = x.f0[j] + x.f1[j] * k;
        const double delta = lambda * g0 + k;
        const double delta2 = delta * delta;
        const double higher = (x.f2[j] + delta * x.f3[j]) + delta2 * x.f4[j];
        double gain = (linearSlope * g0 - linearOffset) - delta2 * higher;

        const double reach = delta < 0.0 ? -delta : delta;
        if (! (gain >= g0 && reach <= x.reach[j] && x.c5[j] * (delta2 * delta2) * reach <= expansionTolerance))
        {
            gain = solveByNewton (s, levelDb[j] - s.thresholdDb + (shift + slope * g0), g0, a);
            steadyFrom = smin (gain, 0.0);
            steadyIndex = j + 1;
        }

        g = smin (gain, 0.0);
        gainOut[j] = g;

        const double depth = smin (-g * (1.0 / 12.0), 1.0);
        const double coeff = depth > fatigue ? rise : fall;
        shift = fd * coeff * fatigue;
        slope = -fd * (1.0 - coeff) * (1.0 / 12.0);
        if (depth >= 1.0)
        {
            shift += fd * (1.0 - coeff);
            slope = 0.0;
        }
        fatigue = depth + (fatigue - depth) * coeff;
    }

    s.gainDb = g;
    s.fatigue = fatigue;
    next = { shift, slope };
    // Where the gain is heading, for the next segment's expansion points; not worth aiming
    // at after an attack.
    s.gainDrift = n - steadyIndex >= 4 ? (g - steadyFrom) / (n - steadyIndex) : 0.0;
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
    DcBlocker (double pole, double in, double out) noexcept
        : p (pole),
          lastIn (Vec {} + in),
          lastOut (Vec {} + out)
    {
        double power = 1.0;
        for (int lane = 0; lane < lanes; ++lane)
            powers[lane] = power *= pole;
    }

    Vec run (Vec y) noexcept
    {
#if defined(__AVX2__)
        const Vec x = y - __builtin_shufflevector (lastIn, y, 3, 4, 5, 6); // y_k − y_(k−1)
        Vec h = x + p * __builtin_shufflevector (Vec {}, x, 0, 4, 5, 6);
        h += (p * p) * __builtin_shufflevector (Vec {}, h, 0, 1, 4, 5);
        h += powers * __builtin_shufflevector (lastOut, lastOut, 3, 3, 3, 3);
#else
        const Vec x = y - __builtin_shufflevector (lastIn, y, 1, 2);
        Vec h = x + p * __builtin_shufflevector (Vec {}, x, 0, 2);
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
    double p;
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
            const Vec mm = expm1Of (v + v);
            store (s.input[ch] + i, mm);
            store (denominator[ch] + i, scale * mm + offset);
        }

    // Then the division, the DC blockers and the output gain.
    alignas (64) double gains[chunkSize + lanes];
    if (padded > 0)
        store (gains + padded - lanes, Vec {}); // lanes past n
    Glide { s.gainSmoothCoeff, (1.0 - s.gainSmoothCoeff) * s.outputGainTarget }.fill (s.outputGain, gains, n);
    DcBlocker blockerL { s.dcCoeff, s.dcInL, s.dcOutL }, blockerR { s.dcCoeff, s.dcInR, s.dcOutR };
    const auto finish = [n] (float* out, int i, Vec samples) noexcept
    {
        const FloatVec f = __builtin_convertvector(samples, FloatVec);
        if (n - i >= lanes)
            std::memcpy (out + i, &f, sizeof f);
        else
            for (int lane = 0; lane < n - i; ++lane)
                out[i + lane] = f[lane];
    };
    if (channels == 2)
        for (int i = 0; i < padded; i += lanes)
        {
            // One division for both channels: M_L / d_L and M_R / d_R as
            // (M_L · d_R, M_R · d_L) / (d_L · d_R).
            const Vec dL = load (denominator[0] + i), dR = load (denominator[1] + i);
            const Vec shared = 1.0 / (dL * dR);
            const Vec outputGain = load (gains + i);
            finish (left, i, outputGain * blockerL.run (load (s.input[0] + i) * dR * shared));
            finish (right, i, outputGain * blockerR.run (load (s.input[1] + i) * dL * shared));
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

    if ((s.gainDb < 0.0 ? -s.gainDb : s.gainDb) < 1e-9)
        s.gainDb = 0.0;
    if (s.fatigue < 1e-9)
        s.fatigue = 0.0;
}
void gainCell (CoreState& s, int numSamples) noexcept
{
    ThresholdShift next { s.fatigueThresholdDb * s.fatigue, 0.0 };
    runGainCell (s, numSamples, next);
}
} // namespace zuvocomp::kernel::ZUVO_KERNEL_ISA
