#include "CoreTestSupport.h"
#include "CountingKernels.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zuvo::test;

namespace
{
// Agreement with the plain model holds whether the expansion or Newton's method solves a
// sample, so only a count shows the expansion doing its work: on ordinary material Newton's
// method takes the attacks and little else. Each material's limit is about twice the share
// both builds give today (0.3 to 5.2 %), so that the expansion losing ground shows.

struct CountingBuild
{
    const char* name;
    zuvocomp::kernel::Isa shipped; // the build it is a copy of
    zuvocomp::kernel::Functions functions;
    long long* fallbacks;
};

std::vector<CountingBuild> countingBuilds()
{
    using zuvocomp::kernel::Isa;
    namespace k = zuvocomp::kernel;
    std::vector<CountingBuild> builds {
        { "baseline",
          Isa::baseline,
          { k::countingBaseline::process,
            k::countingBaseline::gainCell,
            k::baseline::upsample,
            k::baseline::downsample },
          &k::countingBaseline::newtonFallbacks },
    };
#if ZUVO_HAVE_COUNTING_AVX2
    if (k::available (Isa::avx2))
        builds.push_back (
            { "avx2",
              Isa::avx2,
              { k::countingAvx2::process, k::countingAvx2::gainCell, k::avx2::upsample, k::avx2::downsample },
              &k::countingAvx2::newtonFallbacks });
#endif
    return builds;
}

struct Material
{
    const char* name;
    zuvocomp::Params params;
    double level;
    bool stereo;
    bool noise; // white noise instead of the programme
    double mostFallbacks; // share of the samples Newton's method may solve
};

zuvocomp::Params settings (int ratio, float inputDb, float attackUs, float releaseMs)
{
    auto p = makeParams (ratio, inputDb, true);
    p.attackUs = attackUs;
    p.releaseMs = releaseMs;
    return p;
}
} // namespace

TEST (GainCellExpansion, LeavesFewSamplesToNewtonsMethodOnOrdinaryMaterial)
{
    const Material materials[] = {
        { "programme, defaults", settings (0, 30.0f, 200.0f, 300.0f), 0.5, true, false, 0.02 },
        // The fastest release: the gain recovers between the tone's peaks and attacks again at each.
        { "programme, ALL, fast", settings (4, 50.0f, 20.0f, 50.0f), 0.5, true, false, 0.10 },
        { "programme, 20:1 mono, long release", settings (3, 40.0f, 800.0f, 1100.0f), 0.3, false, false, 0.01 },
        { "white noise in the knee", settings (0, 30.0f, 200.0f, 300.0f), 1.0, true, true, 0.05 },
        { "white noise, ALL, mono", settings (4, 30.0f, 200.0f, 1100.0f), 1.0, false, true, 0.02 },
    };
    constexpr int block = 1024;
    const int total = samplesFor (3.0);

    for (const auto& build : countingBuilds())
        for (const auto& m : materials)
        {
            SCOPED_TRACE (testing::Message() << m.name << ", kernel " << build.name);
            const auto left = m.noise ? whiteNoise (total, m.level, 1) : programme (total, m.level, 1);
            const auto right = m.noise ? whiteNoise (total, m.level * 0.8, 2) : programme (total, m.level * 0.8, 2);

            zuvocomp::Compressor counted { zuvocomp::drav, build.functions };
            zuvocomp::Compressor shipped { zuvocomp::drav, build.shipped };
            start (counted, m.params);
            start (shipped, m.params);
            *build.fallbacks = 0;

            bool sameOutput = true;
            for (int from = 0; from < total; from += block)
            {
                const int n = std::min (block, total - from);
                std::vector<float> cl (left.begin() + from, left.begin() + from + n),
                    cr (right.begin() + from, right.begin() + from + n);
                auto sl = cl, sr = cr;
                counted.process (cl.data(), m.stereo ? cr.data() : nullptr, n);
                shipped.process (sl.data(), m.stereo ? sr.data() : nullptr, n);
                sameOutput = sameOutput && std::memcmp (cl.data(), sl.data(), sizeof (float) * cl.size()) == 0
                             && std::memcmp (cr.data(), sr.data(), sizeof (float) * cr.size()) == 0;
            }

            // The count speaks for the shipped kernels only if the counting build sounds the same.
            EXPECT_TRUE (sameOutput) << "the counting build's output differs from the shipped build's";
            EXPECT_GT (*build.fallbacks, 0) << "attacks are Newton's method's: the counter never counted";
            const double share = static_cast<double> (*build.fallbacks) / total;
            EXPECT_LE (share, m.mostFallbacks)
                << *build.fallbacks << " of " << total << " samples solved by Newton's method";
        }
}
