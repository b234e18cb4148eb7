#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/* The per-sample functions of the compressor, cheaper than the C library's.

   The library versions are correct to the last bit over the whole double range, which
   costs branches and special cases the compressor never needs: its arguments are finite
   and bounded. These use the classic reductions (split off a power of two, a short
   series on what is left) and stay within about 1e-13 relative, far below what a float
   sample can hold. All are exact at the points the audio path relies on: expFast (0) == 1,
   expm1Fast (0) == 0. */
namespace zuvocomp::fastmath
{
namespace detail
{
inline double withExponent (std::int64_t biasedExponent) noexcept
{
    const auto bits = static_cast<std::uint64_t> (biasedExponent) << 52;
    double d;
    std::memcpy (&d, &bits, sizeof d);
    return d;
}

/** 2^(j / 64) for j = 0..63, computed once when the library loads. */
struct ExpTable
{
    double values[64];

    ExpTable() noexcept
    {
        for (int j = 0; j < 64; ++j)
            values[j] = std::exp2 (j / 64.0);
    }
};

inline const ExpTable expTable;

/** Splits x into (64n + j) · ln 2 / 64 + r with n, j whole, 0 ≤ j < 64 and
        |r| ≤ ln 2 / 128, and returns 2^(n + j/64) together with e^r − 1. Valid for |x| up
        to several hundred. */
struct Reduced
{
    double scale; // 2^(n + j/64)
    double em1; // e^r − 1
};

inline Reduced reduce (double x) noexcept
{
    constexpr double sixtyFourOverLn2 = 92.33248261689366;
    // ln 2 / 64 split so that m · hi is exact for any m we meet (Cody and Waite).
    constexpr double ln2Over64Hi = 6.93147180369123816490e-01 / 64.0;
    constexpr double ln2Over64Lo = 1.90821492927058770002e-10 / 64.0;
    // Adding 1.5 · 2^52 rounds to the nearest whole number without a library call.
    constexpr double shifter = 6755399441055744.0;

    const double m = (x * sixtyFourOverLn2 + shifter) - shifter;
    const double r = (x - m * ln2Over64Hi) - m * ln2Over64Lo;

    // Taylor series of e^r − 1 to r^5; with |r| ≤ 0.0055 the first dropped term is
    // below 1e-14 · |r|.
    double q = r * (1.0 / 120.0) + 1.0 / 24.0;
    q = r * q + 1.0 / 6.0;
    q = r * q + 0.5;
    q = r * q + 1.0;
    q = r * q;

    const auto whole = static_cast<std::int64_t> (m);
    const auto n = whole >> 6; // floor division, also for negative m
    const auto j = static_cast<int> (whole & 63);
    return { withExponent (n + 1023) * expTable.values[j], q };
}
} // namespace detail

/** e^x for |x| ≤ 700. */
inline double expFast (double x) noexcept
{
    const auto [scale, em1] = detail::reduce (x);
    return scale + scale * em1;
}

/** e^x − 1 for |x| ≤ 700, accurate near 0 where e^x − 1 would cancel. */
inline double expm1Fast (double x) noexcept
{
    const auto [scale, em1] = detail::reduce (x);
    return scale * em1 + (scale - 1.0);
}

/** Natural logarithm of a positive, normal, finite x. */
inline double logFast (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);

    // x = 2^e · m with m in [√½, √2), so the series below converges fast.
    constexpr std::uint64_t mantissaMask = (std::uint64_t { 1 } << 52) - 1;
    constexpr std::uint64_t sqrtTwoMantissa = 0x6a09e667f3bcdULL; // mantissa bits of √2
    auto e = static_cast<std::int64_t> (bits >> 52) - 1023;
    std::uint64_t mantissa = bits & mantissaMask;
    std::int64_t mExponent = 1023;
    if (mantissa > sqrtTwoMantissa)
    {
        mExponent = 1022;
        ++e;
    }
    const std::uint64_t mBits = (static_cast<std::uint64_t> (mExponent) << 52) | mantissa;
    double m;
    std::memcpy (&m, &mBits, sizeof m);

    // ln m = 2 atanh s with s = (m − 1) / (m + 1), |s| ≤ 0.1716: the odd series to s^13
    // leaves less than 1e-12 behind.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double t = s2 * (1.0 / 13.0) + 1.0 / 11.0;
    t = s2 * t + 1.0 / 9.0;
    t = s2 * t + 1.0 / 7.0;
    t = s2 * t + 1.0 / 5.0;
    t = s2 * t + 1.0 / 3.0;
    t = s2 * t + 1.0;

    constexpr double ln2 = 0.6931471805599453;
    return static_cast<double> (e) * ln2 + 2.0 * s * t;
}
} // namespace zuvocomp::fastmath
