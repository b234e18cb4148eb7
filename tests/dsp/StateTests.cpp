#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zuvo::test;

TEST (CoreState, PeakReductionIsTheMaximumSinceLastTakenAndThenClears)
{
    zuvocomp::Compressor c;
    start (c, makeParams (0));

    // A loud burst then silence, sample by sample so every gain the cell held is seen.
    const auto burst = square (-4.0, 2000);
    float largest = 0.0f;
    for (int i = 0; i < 6000; ++i)
    {
        float l = i < 2000 ? burst[static_cast<size_t> (i)] : 0.0f, r = l;
        c.process (&l, &r, 1);
        largest = std::max (largest, static_cast<float> (-c.getGainDb()));
    }
    ASSERT_GT (largest, 10.0f) << "the burst must compress";
    ASSERT_LT (-c.getGainDb(), largest - 1.0) << "the gain must have recovered part of the way";

    EXPECT_EQ (c.takePeakReductionDb(), largest) << "largest reduction over all the calls";
    EXPECT_EQ (c.takePeakReductionDb(), 0.0f) << "taking clears the value";

    // From now on only the recovering tail counts.
    float l = 0.0f, r = 0.0f;
    c.process (&l, &r, 1);
    EXPECT_EQ (c.takePeakReductionDb(), static_cast<float> (-c.getGainDb())) << "after one more sample";
}

TEST (CoreState, SilenceAfterAResetReportsNoReductionWhateverTheCallLength)
{
    // The kernels work in whole vectors; a call whose length is not a multiple of their width
    // must not report the gains a longer call left in the lanes past its end.
    using zuvocomp::kernel::Isa;
    const int lengths[] = { 1, 2, 3, 5, 7, 31, 33, 65 };

    for (const auto isa : { Isa::baseline, Isa::avx2 })
    {
        if (! zuvocomp::kernel::available (isa))
            continue;
        for (const int n : lengths)
        {
            SCOPED_TRACE (testing::Message() << zuvocomp::kernel::name (isa) << ", " << n << " samples of silence");
            zuvocomp::Compressor c (zuvocomp::drav, isa);
            start (c, makeParams (4, 60.0f));
            driveWithSquare (c, -1.0, 0.2);
            ASSERT_GT (c.takePeakReductionDb(), 30.0f) << "the material must compress hard";

            c.reset();
            std::vector<float> l (static_cast<size_t> (n)), r (static_cast<size_t> (n));
            c.process (l.data(), r.data(), n);
            EXPECT_EQ (c.takePeakReductionDb(), 0.0f) << "reduction reported on silence after a reset";
        }
    }
}

TEST (CoreState, NonFiniteSamplesDoNotCorruptTheState)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float bad;
        bool onLeft;
        bool stereo;
        int ratio;
    };
    const Case cases[] = {
        { nan, true, true, 0 },  { inf, true, true, 0 },  { -inf, false, true, 4 },
        { nan, false, true, 2 }, { inf, true, false, 0 }, { nan, true, false, 4 },
    };

    constexpr int n = 20000, badFrom = 5000, badTo = 5010;
    const auto signal = square (-8.0, n, 150);

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (testing::Message() << tc.bad << " on the " << (tc.onLeft ? "left" : "right")
                                         << (tc.stereo ? " (stereo)" : " (mono)") << ", ratio " << tc.ratio);
        // The clean reference carries silence where the other run carries the bad values:
        // the core counts a non-finite sample as 0.
        auto refL = signal, refR = signal, badL = signal, badR = signal;
        for (int i = badFrom; i < badTo; ++i)
        {
            auto& refSide = tc.onLeft ? refL : refR;
            auto& badSide = tc.onLeft ? badL : badR;
            refSide[static_cast<size_t> (i)] = 0.0f;
            badSide[static_cast<size_t> (i)] = tc.bad;
        }

        zuvocomp::Compressor reference, hit;
        start (reference, makeParams (tc.ratio));
        start (hit, makeParams (tc.ratio));
        reference.process (refL.data(), tc.stereo ? refR.data() : nullptr, n);
        hit.process (badL.data(), tc.stereo ? badR.data() : nullptr, n);

        ASSERT_TRUE (std::isfinite (hit.getGainDb()) && std::isfinite (hit.getFatigue())) << "running state";
        for (int i = 0; i < n; ++i)
        {
            const auto s = static_cast<size_t> (i);
            ASSERT_TRUE (std::isfinite (badL[s]) && std::isfinite (badR[s])) << "output at " << i;
            ASSERT_EQ (badL[s], refL[s]) << "left differs from the clean run at " << i;
            if (tc.stereo)
            {
                ASSERT_EQ (badR[s], refR[s]) << "right differs from the clean run at " << i;
            }
        }
        EXPECT_EQ (hit.takePeakReductionDb(), reference.takePeakReductionDb()) << "peak reduction";
    }
}

TEST (CoreState, ResetClearsRunningStateButKeepsCoefficientsAndTargets)
{
    auto p = makeParams (1, 34.0f, true);
    p.attackUs = 120.0f;
    p.releaseMs = 700.0f;

    zuvocomp::Compressor used;
    start (used, p);
    driveWithSquare (used, -3.0, 1.0); // deep reduction, fatigue, DC memories, gains at target

    // A changed input knob leaves the gains gliding, and the release coefficient has been
    // stretched by fatigue; reset must keep that coefficient as it is.
    p.inputDb = 40.0f;
    used.setParams (p);
    const double attack = used.getAttackCoeff(), release = used.getReleaseCoeff();
    const double inTarget = used.getInputGainTarget(), outTarget = used.getOutputGainTarget();

    used.reset();
    EXPECT_EQ (used.getGainDb(), 0.0) << "gain cell";
    EXPECT_EQ (used.getFatigue(), 0.0) << "fatigue";
    EXPECT_EQ (used.takePeakReductionDb(), 0.0f) << "peak reduction";
    EXPECT_EQ (used.getInputGain(), inTarget) << "input gain jumps to its target";
    EXPECT_EQ (used.getOutputGain(), outTarget) << "output gain jumps to its target";
    EXPECT_EQ (used.getAttackCoeff(), attack) << "attack coefficient kept";
    EXPECT_EQ (used.getReleaseCoeff(), release) << "release coefficient kept";
    EXPECT_EQ (used.getInputGainTarget(), inTarget) << "input target kept";
    EXPECT_EQ (used.getOutputGainTarget(), outTarget) << "output target kept";

    // From here it must behave as a fresh compressor: a signal above the threshold from
    // the first sample uses only the attack side until the first refresh of the release
    // coefficient, so even the kept stale release value cannot show.
    zuvocomp::Compressor fresh;
    start (fresh, p);

    constexpr int n = 8192;
    auto l1 = square (-10.0, n), r1 = sine (0.2, 300.0, n);
    auto l2 = l1, r2 = r1;
    used.process (l1.data(), r1.data(), n);
    fresh.process (l2.data(), r2.data(), n);
    for (int i = 0; i < n; ++i)
    {
        const auto s = static_cast<size_t> (i);
        ASSERT_EQ (l1[s], l2[s]) << "left differs from a fresh compressor at " << i;
        ASSERT_EQ (r1[s], r2[s]) << "right differs from a fresh compressor at " << i;
    }
}

TEST (CoreState, DecayingStateIsFlushedToExactZeroAtTheEndOfACall)
{
    struct Case
    {
        const char* name;
        double (zuvocomp::Compressor::*read)() const noexcept;
        double silenceSeconds;
    };
    // Fatigue falls with 2 s, so it takes about 40 s to pass 1e-9.
    const Case cases[] = {
        { "gain cell", &zuvocomp::Compressor::getGainDb, 10.0 },
        { "fatigue", &zuvocomp::Compressor::getFatigue, 60.0 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        zuvocomp::Compressor c;
        start (c, makeParams (0));
        driveWithSquare (c, -2.0, 2.0);

        bool sawSmallButKept = false, reachedZero = false;
        std::vector<float> l (1024), r (1024);
        for (int block = 0; block < samplesFor (tc.silenceSeconds) / 1024 && ! reachedZero; ++block)
        {
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            c.process (l.data(), r.data(), 1024);

            const double v = std::abs ((c.*tc.read)());
            ASSERT_TRUE (v == 0.0 || v >= 1.0e-9) << "a value under the guard survived block " << block << ": " << v;
            sawSmallButKept = sawSmallButKept || (v > 1.0e-9 && v < 1.0e-7);
            reachedZero = v == 0.0;
        }
        EXPECT_TRUE (sawSmallButKept) << "values above the guard must decay on their own";
        EXPECT_TRUE (reachedZero) << "the decay must end in an exact 0";
    }
}

// Where the host's blocks begin and end moves the vector lanes and the gain cell's segments,
// never the sound: a run in uneven blocks, many of them ending part-way through a group of
// lanes, against the same audio in one call.
TEST (CoreState, BlockBoundariesDoNotChangeTheSound)
{
    constexpr double kTolerance = 1.0e-6; // rounding of a different grouping, full scale 1
    constexpr int n = 40000;
    const int blocks[] = { 333, 7, 64, 1, 250, 1022, 2, 5, 130 };

    // Loud bursts over a tone with a DC offset, so that the gain cell, the saturator and the
    // DC blocker all carry state from block to block.
    std::vector<float> left (n), right (n);
    const auto tone = sine (0.3, 220.0, n);
    const auto burst = square (-3.0, n, 97);
    for (int i = 0; i < n; ++i)
    {
        const bool loud = (i / 4000) % 2 == 1;
        left[static_cast<size_t> (i)] =
            tone[static_cast<size_t> (i)] + 0.1f + (loud ? burst[static_cast<size_t> (i)] : 0.0f);
        right[static_cast<size_t> (i)] = 0.5f * left[static_cast<size_t> (i)] - 0.05f;
    }

    for (const auto isa : { zuvocomp::kernel::Isa::baseline, zuvocomp::kernel::Isa::avx2 })
        for (const bool stereo : { true, false })
        {
            if (! zuvocomp::kernel::available (isa))
                continue;
            SCOPED_TRACE (testing::Message() << zuvocomp::kernel::name (isa) << (stereo ? ", stereo" : ", mono"));
            zuvocomp::Compressor whole { zuvocomp::drav, isa }, pieces { zuvocomp::drav, isa };
            start (whole, makeParams (0, kUnityInputDb + 10.0f));
            start (pieces, makeParams (0, kUnityInputDb + 10.0f));

            auto wl = left, wr = right, pl = left, pr = right;
            whole.process (wl.data(), stereo ? wr.data() : nullptr, n);
            for (int at = 0, b = 0; at < n; ++b)
            {
                const int count = std::min (blocks[b % std::size (blocks)], n - at);
                pieces.process (pl.data() + at, stereo ? pr.data() + at : nullptr, count);
                at += count;
            }

            for (int i = 0; i < n; ++i)
            {
                ASSERT_NEAR (pl[static_cast<size_t> (i)], wl[static_cast<size_t> (i)], kTolerance)
                    << "left, sample " << i;
                if (stereo)
                {
                    ASSERT_NEAR (pr[static_cast<size_t> (i)], wr[static_cast<size_t> (i)], kTolerance)
                        << "right, sample " << i;
                }
            }
        }
}
