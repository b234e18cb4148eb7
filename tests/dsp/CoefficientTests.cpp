#include "CoreTestSupport.h"

#include <gtest/gtest.h>

using namespace zuvo::test;

namespace
{
constexpr double kCoeffTolerance = 1.0e-12;
constexpr double kGainToleranceDb = 1.0e-5; // the knob sum is formed in single precision
constexpr double kMultiplierTolerance = 1.0e-3;
constexpr double kExactMultiplierTolerance = 1.0e-6; // the voicing holds 0.45 and 1.6 as floats

zuvocomp::Params withTimes (int ratio, float attackUs, float releaseMs)
{
    auto p = makeParams (ratio);
    p.attackUs = attackUs;
    p.releaseMs = releaseMs;
    return p;
}
} // namespace

TEST (CoreCoefficients, AttackCoefficientFollowsTimeAndRate)
{
    struct Case
    {
        double rate;
        int ratio;
        float attackUs;
        double expectedSamples; // time constant in samples at that rate
    };
    const Case cases[] = {
        { 96000.0, 0, 200.0f, 19.2 }, // the default at a 48 kHz host rate
        { 88200.0, 0, 200.0f, 17.64 }, { 192000.0, 2, 20.0f, 3.84 },
        { 96000.0, 3, 800.0f, 76.8 },  { 96000.0, 4, 200.0f, 4.8 }, // ALL caps the attack at 50 µs
        { 96000.0, 4, 800.0f, 4.8 },   { 96000.0, 4, 20.0f, 1.92 }, // faster settings are kept
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (testing::Message() << tc.rate << " Hz, ratio " << tc.ratio << ", attack " << tc.attackUs
                                         << " us");
        zuvocomp::Compressor c;
        start (c, withTimes (tc.ratio, tc.attackUs, 300.0f), tc.rate);
        EXPECT_NEAR (c.getAttackCoeff(), std::exp (-1.0 / tc.expectedSamples), kCoeffTolerance) << "attack coefficient";
    }
}

TEST (CoreCoefficients, PrepareRecomputesFromTheLastParameters)
{
    zuvocomp::Compressor c;
    start (c, withTimes (0, 400.0f, 1000.0f), 96000.0);
    c.prepare (48000.0);

    EXPECT_NEAR (c.getAttackCoeff(), std::exp (-1.0 / 19.2), kCoeffTolerance) << "400 us at 48 kHz";
    EXPECT_NEAR (timeConstantOf (c.getReleaseCoeff(), 48000.0), 0.45, kExactMultiplierTolerance)
        << "0.45 x 1000 ms at 48 kHz";
}

TEST (CoreCoefficients, LeavingAllRestoresAttackAndRecomputesRelease)
{
    zuvocomp::Compressor c;
    start (c, withTimes (4, 200.0f, 300.0f));
    EXPECT_NEAR (c.getAttackCoeff(), std::exp (-1.0 / 4.8), kCoeffTolerance) << "ALL: 50 us";

    // Some fatigue, so the ALL mode's longer release shows in the coefficient.
    driveWithSquare (c, -2.0, 0.3);
    const double fatigue = c.getFatigue();
    ASSERT_GT (fatigue, 0.2) << "fatigue needed for this check";

    // The 32-sample refresh ran with slightly older fatigue; a parameter change recomputes
    // with the present value.
    c.setParams (withTimes (0, 200.0f, 300.0f));
    EXPECT_NEAR (c.getAttackCoeff(), std::exp (-1.0 / 19.2), kCoeffTolerance) << "200 us restored";
    EXPECT_NEAR (timeConstantOf (c.getReleaseCoeff()) / 0.3, 0.45 + 1.6 * fatigue, kExactMultiplierTolerance)
        << "release multiplier outside ALL";

    c.setParams (withTimes (4, 200.0f, 300.0f));
    EXPECT_NEAR (timeConstantOf (c.getReleaseCoeff()) / 0.3, 0.45 + 1.6 * 1.5 * fatigue, kExactMultiplierTolerance)
        << "release multiplier in ALL";
}

TEST (CoreCoefficients, ReleaseStretchesWithFatigue)
{
    struct Case
    {
        int ratio;
        float releaseMs;
        double buildUpSeconds; // of a square 24 dB over the threshold
        double expectedMultiplier;
    };
    const Case cases[] = {
        { 0, 300.0f, 0.0, 0.45 },  { 4, 50.0f, 0.0, 0.45 },  { 0, 300.0f, 8.0, 2.05 },
        { 2, 1100.0f, 8.0, 2.05 }, { 4, 300.0f, 8.0, 2.85 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (testing::Message() << "ratio " << tc.ratio << ", release " << tc.releaseMs << " ms, build-up "
                                         << tc.buildUpSeconds << " s");
        zuvocomp::Compressor c;
        start (c, withTimes (tc.ratio, 200.0f, tc.releaseMs));
        driveWithSquare (c, -2.0, tc.buildUpSeconds);

        const double multiplier = timeConstantOf (c.getReleaseCoeff()) / (tc.releaseMs * 0.001);
        EXPECT_NEAR (multiplier, tc.expectedMultiplier, kMultiplierTolerance) << "effective release / set release";
    }
}

TEST (CoreCoefficients, ReleaseCoefficientIsRefreshedEvery32Samples)
{
    zuvocomp::Compressor c;
    start (c, makeParams (0));
    const auto loud = square (-2.0, 200);

    std::vector<int> refreshedAfter;
    double previous = c.getReleaseCoeff();
    for (int i = 0; i < 200; ++i)
    {
        float l = loud[static_cast<size_t> (i)], r = l;
        c.process (&l, &r, 1);
        if (c.getReleaseCoeff() != previous)
            refreshedAfter.push_back (i + 1);
        previous = c.getReleaseCoeff();
    }

    EXPECT_EQ (refreshedAfter, (std::vector<int> { 32, 64, 96, 128, 160, 192 }))
        << "samples after reset at which the coefficient changed";
}

TEST (CoreCoefficients, SilentGainCellRecoversByTheReleaseCoefficient)
{
    zuvocomp::Compressor c;
    start (c, makeParams (0));
    driveWithSquare (c, -2.0, 0.5);

    for (int i = 0; i < 100; ++i)
    {
        const double g0 = c.getGainDb(), a = c.getReleaseCoeff();
        float l = 0.0f, r = 0.0f;
        c.process (&l, &r, 1);
        ASSERT_NEAR (c.getGainDb(), a * g0, 1.0e-12 * std::abs (g0)) << "release step " << i;
    }
}

TEST (CoreGains, AutoTrimMovesOutputAgainstInput)
{
    struct Case
    {
        float inputDb;
        float outputDb;
        bool autoTrim;
    };
    const Case cases[] = {
        { 30.0f, 0.0f, true },  { 0.0f, -12.0f, true },  { 54.0f, 6.0f, true },
        { 30.0f, 0.0f, false }, { 12.5f, -3.5f, false },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (testing::Message() << "input " << tc.inputDb << " dB, output " << tc.outputDb << " dB, trim "
                                         << tc.autoTrim);
        zuvocomp::Compressor c;
        c.prepare (kRate);
        auto p = makeParams (0, tc.inputDb, tc.autoTrim);
        p.outputDb = tc.outputDb;
        c.setParams (p);

        const double in0 = gainToDb (c.getInputGainTarget()), out0 = gainToDb (c.getOutputGainTarget());
        EXPECT_NEAR (in0, tc.inputDb - 28.0, kGainToleranceDb) << "unity input gain sits at 28 dB";
        EXPECT_NEAR (out0, tc.outputDb - (tc.autoTrim ? in0 : 0.0), kGainToleranceDb) << "output target";

        p.inputDb += 6.0f;
        c.setParams (p);
        EXPECT_NEAR (gainToDb (c.getInputGainTarget()) - in0, 6.0, kGainToleranceDb) << "input target step";
        EXPECT_NEAR (gainToDb (c.getOutputGainTarget()) - out0, tc.autoTrim ? -6.0 : 0.0, kGainToleranceDb)
            << "output target step";
    }
}

TEST (CoreGains, GainChangesGlideWithA20msTimeConstant)
{
    struct Case
    {
        float inputDb, outputDb;
    };
    const Case cases[] = { { 40.0f, 0.0f }, { 28.0f, -20.0f }, { 10.0f, 12.0f } };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (testing::Message() << "to input " << tc.inputDb << " dB, output " << tc.outputDb << " dB");
        zuvocomp::Compressor c;
        start (c, makeParams (0));
        const double in0 = c.getInputGain(), out0 = c.getOutputGain();

        auto p = makeParams (0, tc.inputDb);
        p.outputDb = tc.outputDb;
        c.setParams (p);
        feedSilence (c, 0.02);

        const double inTarget = c.getInputGainTarget(), outTarget = c.getOutputGainTarget();
        if (inTarget != in0)
        {
            EXPECT_NEAR ((c.getInputGain() - inTarget) / (in0 - inTarget), std::exp (-1.0), 1.0e-6)
                << "input gain after 20 ms";
        }
        if (outTarget != out0)
        {
            EXPECT_NEAR ((c.getOutputGain() - outTarget) / (out0 - outTarget), std::exp (-1.0), 1.0e-6)
                << "output gain after 20 ms";
        }
    }
}

// A block that changes one setting, whichever, leaves the compressor as if it had been given
// that setting from the start; a block that repeats the last settings changes nothing.
TEST (CoreCoefficients, AChangeOfAnyOneSettingTakesEffect)
{
    struct Case
    {
        const char* name;
        void (*change) (zuvocomp::Params&);
    };
    const Case cases[] = {
        { "none", [] (zuvocomp::Params&) {} },
        { "input", [] (zuvocomp::Params& p) { p.inputDb += 3.0f; } },
        { "output", [] (zuvocomp::Params& p) { p.outputDb -= 2.0f; } },
        { "attack", [] (zuvocomp::Params& p) { p.attackUs = 700.0f; } },
        { "release", [] (zuvocomp::Params& p) { p.releaseMs = 900.0f; } },
        { "ratio", [] (zuvocomp::Params& p) { p.ratio = 2; } },
        { "all buttons", [] (zuvocomp::Params& p) { p.ratio = zuvocomp::Params::allRatioIndex; } },
        { "trim", [] (zuvocomp::Params& p) { p.autoTrim = ! p.autoTrim; } },
    };

    const auto base = makeParams (1, kUnityInputDb + 6.0f, true); // trim matters only away from unity input gain
    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        auto changed = base;
        tc.change (changed);

        zuvocomp::Compressor updated, fresh;
        start (updated, base);
        updated.setParams (base);
        updated.setParams (changed);
        start (fresh, changed);

        EXPECT_EQ (updated.getInputGainTarget(), fresh.getInputGainTarget()) << "input gain";
        EXPECT_EQ (updated.getOutputGainTarget(), fresh.getOutputGainTarget()) << "output gain";
        EXPECT_EQ (updated.getK(), fresh.getK()) << "loop gain";
        EXPECT_EQ (updated.getKneeDb(), fresh.getKneeDb()) << "knee";
        EXPECT_EQ (updated.getThresholdDb(), fresh.getThresholdDb()) << "threshold";
        EXPECT_EQ (updated.getRatioCurve(), fresh.getRatioCurve()) << "ratio curve";
        EXPECT_EQ (updated.getDrive(), fresh.getDrive()) << "drive";
        EXPECT_EQ (updated.getBias(), fresh.getBias()) << "bias";
        EXPECT_EQ (updated.getAttackCoeff(), fresh.getAttackCoeff()) << "attack coefficient";
        EXPECT_EQ (updated.getReleaseCoeff(), fresh.getReleaseCoeff()) << "release coefficient";
    }
}
