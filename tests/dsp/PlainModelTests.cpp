#include "CoreTestSupport.h"
#include "PlainModel.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace zuvo::test;

namespace
{
// The core's fast paths must not be heard: far below a 24-bit step.
constexpr double kSampleTolerance = 1.0e-6;
constexpr double kGainToleranceDb = 1.0e-9;
constexpr double kFatigueTolerance = 1.0e-9;

struct Case
{
    const char* name;
    zuvocomp::Params params;
    double level;
    bool stereo;
    bool automate; // move every knob from block to block
    double rate = kRate;
    bool noise = false; // white noise instead of the programme
};

zuvocomp::Params paramsOf (int ratio, float inputDb, float attackUs, float releaseMs, bool trim)
{
    auto p = makeParams (ratio, inputDb, trim);
    p.attackUs = attackUs;
    p.releaseMs = releaseMs;
    return p;
}

zuvocomp::Params automated (zuvocomp::Params p, int block)
{
    p.inputDb = 10.0f + static_cast<float> (block % 50);
    p.outputDb = -6.0f + static_cast<float> (block % 7);
    p.ratio = (block / 20) % 5;
    p.attackUs = (block / 30) % 2 == 0 ? 20.0f : 600.0f;
    p.releaseMs = (block / 45) % 2 == 0 ? 50.0f : 900.0f;
    p.autoTrim = (block / 60) % 2 == 0;
    return p;
}
} // namespace

TEST (CorePlainModel, TunedCoreAgreesWithThePlainAlgorithm)
{
    using zuvocomp::kernel::Isa;

    const Case cases[] = {
        { "defaults", paramsOf (0, 30.0f, 200.0f, 300.0f, true), 0.5, true, false },
        { "ALL, fast", paramsOf (4, 50.0f, 20.0f, 50.0f, true), 0.5, true, false },
        { "20:1 mono, long release", paramsOf (3, 40.0f, 800.0f, 1100.0f, false), 0.3, false, false },
        { "mostly below the threshold", paramsOf (1, 20.0f, 200.0f, 300.0f, true), 0.05, true, false },
        { "automation", paramsOf (0, 30.0f, 200.0f, 300.0f, true), 0.4, true, true },
        { "automation, mono", paramsOf (0, 30.0f, 200.0f, 300.0f, true), 0.7, false, true },
        // The fastest attack at the lowest usual core rate, where each Newton step moves most.
        { "ALL, 20 us at 88.2 kHz", paramsOf (4, 55.0f, 20.0f, 50.0f, true), 0.9, true, false, 88200.0 },
        { "automation at 192 kHz", paramsOf (0, 30.0f, 200.0f, 300.0f, true), 0.5, true, true, 192000.0 },
        // The shortest release in ALL: the gain moves furthest between samples while releasing.
        { "ALL, shortest release", paramsOf (4, 45.0f, 800.0f, 50.0f, true), 0.6, true, false },
        // Noise-like material at a level that keeps the overshoot hopping across the knee.
        { "white noise in the knee", paramsOf (0, 30.0f, 200.0f, 300.0f, true), 1.0, true, false, kRate, true },
        { "white noise, ALL, mono", paramsOf (4, 30.0f, 200.0f, 1100.0f, false), 1.0, false, false, kRate, true },
    };

    constexpr int block = 1024;
    const int total = samplesFor (3.0);

    for (const auto isa : { Isa::baseline, Isa::avx2 })
        for (const auto& tc : cases)
        {
            if (! zuvocomp::kernel::available (isa))
                continue;
            SCOPED_TRACE (testing::Message() << tc.name << ", kernel " << zuvocomp::kernel::name (isa));
            const auto left = tc.noise ? whiteNoise (total, tc.level, 1) : programme (total, tc.level, 1);
            const auto right = tc.noise ? whiteNoise (total, tc.level * 0.8, 2) : programme (total, tc.level * 0.8, 2);

            zuvocomp::Compressor core { zuvocomp::drav, isa };
            PlainModel model;
            core.prepare (tc.rate);
            core.reset();
            model.prepare (tc.rate);
            model.reset();

            double worstSample = 0.0, worstGain = 0.0, deepest = 0.0;
            for (int start = 0, b = 0; start < total; start += block, ++b)
            {
                const auto p = tc.automate ? automated (tc.params, b) : tc.params;
                core.setParams (p);
                model.setParams (p);

                const int n = std::min (block, total - start);
                std::vector<float> cl (left.begin() + start, left.begin() + start + n),
                    cr (right.begin() + start, right.begin() + start + n);
                auto ml = cl, mr = cr;
                core.process (cl.data(), tc.stereo ? cr.data() : nullptr, n);
                model.process (ml.data(), tc.stereo ? mr.data() : nullptr, n);

                for (int i = 0; i < n; ++i)
                {
                    const auto s = static_cast<size_t> (i);
                    worstSample = std::max ({ worstSample,
                                              std::abs (static_cast<double> (cl[s]) - ml[s]),
                                              std::abs (static_cast<double> (cr[s]) - mr[s]) });
                }
                worstGain = std::max (worstGain, std::abs (core.getGainDb() - model.gainDb));
                deepest = std::max (deepest, -model.gainDb);
                ASSERT_NEAR (core.getFatigue(), model.fatigue, kFatigueTolerance) << "fatigue after block " << b;
                ASSERT_NEAR (core.takePeakReductionDb(), model.peak, 1.0e-4) << "peak reduction of block " << b;
                model.peak = 0.0f;
            }

            EXPECT_LE (worstSample, kSampleTolerance) << "largest output difference";
            EXPECT_LE (worstGain, kGainToleranceDb) << "largest gain-cell difference at a block end";
            if (tc.level > 0.1)
            {
                EXPECT_GT (deepest, 6.0) << "the material must drive the compressor hard";
            }
        }
}
