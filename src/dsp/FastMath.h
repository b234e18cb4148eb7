#pragma once

#include <cstdint>

/* The per-sample functions of the compressor, cheaper than the C library's.

   The library versions are correct to the last bit over the whole double range, which
   costs branches and special cases the compressor never needs: its arguments are finite
   and bounded. These use the classic reductions (split off a power of two, a short
   series on what is left) and stay within about 1e-13 relative, far below what a float
   sample can hold. All are exact at the points the audio path relies on: expFast (0) == 1,
   expm1Fast (0) == 0.

   Each is written once for a plain double and for the compiler's vector types, without
   branches, so the kernels run the same arithmetic in every lane. Everything here has
   internal linkage: the kernels are compiled once per instruction set, and no copy built
   for one may stand in for another's. */
namespace zuvocomp::fastmath
{
namespace
{
namespace detail
{
// e^x for |x| < ln 2 / 64 and beyond, by its series in long double: only ever evaluated
// by the compiler, for the table below.
constexpr long double seriesExp (long double x)
{
    long double sum = 1.0L, term = 1.0L;
    for (int n = 1; n < 30; ++n)
    {
        term *= x / n;
        sum += term;
    }
    return sum;
}

struct Exp2Table
{
    double values[64];
};

constexpr Exp2Table makeExp2Table()
{
    Exp2Table t {};
    for (int j = 0; j < 64; ++j)
        t.values[j] = static_cast<double> (seriesExp (j * 0.693147180559945309417232121458176568L / 64.0L));
    return t;
}

/** 2^(j / 64) for j = 0..63, fixed when the library is compiled. */
constexpr Exp2Table exp2Table = makeExp2Table();

template <typename To, typename From>
inline To bitCast (From from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To to;
    __builtin_memcpy (&to, &from, sizeof to);
    return to;
}

// GCC drops the vector attribute of a type handed to a class template, so the integer type
// matching V is found by overloading instead: comparing two vectors gives one.
inline std::int64_t integerLike (double) noexcept
{
    return 0;
}
template <typename V>
auto integerLike (V v) noexcept -> decltype (v < v)
{
    return v < v;
}

// x >> n with zeros shifted in. Neither SSE2 nor AVX2 shifts 64-bit lanes arithmetically, so a
// shift of a signed lane is built from several instructions; of an unsigned one it is one.
// shiftLeft, the same on the unsigned bits, is defined for negative lanes too.
inline std::int64_t shiftRight (std::int64_t x, int n) noexcept
{
    return static_cast<std::int64_t> (static_cast<std::uint64_t> (x) >> n);
}
inline std::int64_t shiftLeft (std::int64_t x, int n) noexcept
{
    return static_cast<std::int64_t> (static_cast<std::uint64_t> (x) << n);
}
// One overload per vector width the kernels use: GCC drops the vector attribute of a type
// formed from a template parameter.
using Int64x2 = std::int64_t __attribute__ ((vector_size (16)));
using Uint64x2 = std::uint64_t __attribute__ ((vector_size (16)));
inline Int64x2 shiftRight (Int64x2 x, int n) noexcept
{
    return bitCast<Int64x2> (bitCast<Uint64x2> (x) >> n);
}
inline Int64x2 shiftLeft (Int64x2 x, int n) noexcept
{
    return bitCast<Int64x2> (bitCast<Uint64x2> (x) << n);
}
#if defined(__AVX__)
using Int64x4 = std::int64_t __attribute__ ((vector_size (32)));
using Uint64x4 = std::uint64_t __attribute__ ((vector_size (32)));
inline Int64x4 shiftRight (Int64x4 x, int n) noexcept
{
    return bitCast<Int64x4> (bitCast<Uint64x4> (x) >> n);
}
inline Int64x4 shiftLeft (Int64x4 x, int n) noexcept
{
    return bitCast<Int64x4> (bitCast<Uint64x4> (x) << n);
}
#endif

inline void tableAt (std::int64_t j, double& out) noexcept
{
    out = exp2Table.values[j];
}

template <typename I, typename V>
inline void tableAt (I j, V& out) noexcept
{
    for (unsigned lane = 0; lane < sizeof (V) / sizeof (double); ++lane)
        out[lane] = exp2Table.values[j[lane]];
}

/** Splits x into (64n + j) · ln 2 / 64 + r with n, j whole, 0 ≤ j < 64 and
    |r| ≤ ln 2 / 128, and gives 2^(n + j/64) together with e^r − 1. Valid for |x| up to
    several hundred. */
template <typename V>
inline void reduce (V x, V& scale, V& em1) noexcept
{
    using I = decltype (integerLike (x));
    constexpr double sixtyFourOverLn2 = 92.33248261689366;
    // ln 2 / 64 rounded to a double: m · ln2Over64 is off by at most m · 2^−60, which is
    // 5e−14 at |x| = 700 and 2e−15 at the |x| ≤ 30 the audio path meets.
    constexpr double ln2Over64 = 0.6931471805599453094172321 / 64.0;
    // Adding 1.5 · 2^52 rounds to the nearest whole number, which then sits in the low
    // bits of the sum: no conversion instruction needed (SSE2 has none for 64-bit lanes).
    constexpr double shifter = 6755399441055744.0;

    const V shifted = x * sixtyFourOverLn2 + shifter;
    const V m = shifted - shifter;
    const V r = x - m * ln2Over64;

    // Taylor series of e^r − 1 to r^5; with |r| ≤ 0.0055 the first dropped term is
    // below 1e-14 · |r|.
    V q = r * (1.0 / 120.0) + 1.0 / 24.0;
    q = r * q + 1.0 / 6.0;
    q = r * q + 0.5;
    q = r * q + 1.0;
    q = r * q;

    // The low bits of the sum hold m in two's complement (the shifter's own bits start at
    // bit 51): j = m mod 64 is its lowest six, and n = floor (m / 64) the rest. Shifted left
    // by 46 with those six cleared, the rest lands in the exponent field as n, whatever its
    // sign, and the shifter's bits fall off the top.
    const I bits = bitCast<I> (shifted);
    const I j = bits & 63;
    V fraction {};
    tableAt (j, fraction);
    scale = bitCast<V> (shiftLeft (bits & ~std::int64_t { 63 }, 46) + (std::int64_t { 1023 } << 52)) * fraction;
    em1 = q;
}
} // namespace detail

/** e^x for |x| ≤ 700. */
template <typename V>
inline V expOf (V x) noexcept
{
    V scale, em1;
    detail::reduce (x, scale, em1);
    return scale + scale * em1;
}

/** e^x − 1 for |x| ≤ 700, accurate near 0 where e^x − 1 would cancel. */
template <typename V>
inline V expm1Of (V x) noexcept
{
    V scale, em1;
    detail::reduce (x, scale, em1);
    return scale * em1 + (scale - 1.0);
}

/** Natural logarithm of a positive, normal, finite x. */
template <typename V>
inline V logOf (V x) noexcept
{
    using I = decltype (detail::integerLike (x));
    const I bits = detail::bitCast<I> (x);

    // x = 2^e · m with m in [√½, √2), so the series below converges fast. The mantissa is
    // compared with √2's as the double it makes with a zero exponent (integer compares of
    // 64-bit lanes are missing from SSE2).
    constexpr std::int64_t mantissaMask = (std::int64_t { 1 } << 52) - 1;
    constexpr std::int64_t oneBits = std::int64_t { 1023 } << 52;
    constexpr double sqrtTwo = 1.4142135623730951; // mantissa bits 0x6a09e667f3bcd
    const V m1 = detail::bitCast<V> ((bits & mantissaMask) | oneBits); // in [1, 2)
    const auto above = m1 > sqrtTwo; // then m is halved and e raised by one
    const V m = above ? m1 * 0.5 : m1;
    // The exponent as a double, by placing it in the low bits of 2^52.
    constexpr std::int64_t twoTo52Bits = 0x4330000000000000;
    const I biasedExponent = detail::shiftRight (bits, 52) & 2047; // e + 1023
    const V e = ((detail::bitCast<V> (biasedExponent | twoTo52Bits) - 4503599627370496.0) - 1023.0)
                + (above ? V {} + 1.0 : V {});

    // ln m = 2 atanh s with s = (m − 1) / (m + 1), |s| ≤ 0.1716: the odd series to s^13
    // leaves less than 1e-12 behind.
    const V s = (m - 1.0) / (m + 1.0);
    const V s2 = s * s;
    V t = s2 * (1.0 / 13.0) + 1.0 / 11.0;
    t = s2 * t + 1.0 / 9.0;
    t = s2 * t + 1.0 / 7.0;
    t = s2 * t + 1.0 / 5.0;
    t = s2 * t + 1.0 / 3.0;
    t = s2 * t + 1.0;

    constexpr double ln2 = 0.6931471805599453;
    return e * ln2 + 2.0 * s * t;
}

inline double expFast (double x) noexcept
{
    return expOf (x);
}
inline double expm1Fast (double x) noexcept
{
    return expm1Of (x);
}
inline double logFast (double x) noexcept
{
    return logOf (x);
}
} // namespace
} // namespace zuvocomp::fastmath
