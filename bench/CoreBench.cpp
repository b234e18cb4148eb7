#include "Compressor.h"
#include "ProgrammeSignal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kCoreRate = 96000.0; // the oversampled rate of a 48 kHz host

enum Material
{
    programme, // tones, bursts and a swell: attacks, releases, time in the knee
    noise, // white noise: the level jumps across the knee from sample to sample
    tone, // a loud sustained tone: nearly every sample above the knee
};

std::vector<std::vector<float>> material (Material m)
{
    switch (m)
    {
        case noise:
            return zuvo::bench::noise (2, kCoreRate);
        case tone:
            return zuvo::bench::tone (2, kCoreRate, 100.0, 1.0);
        case programme:
            break;
    }
    return zuvo::bench::programme (2, kCoreRate);
}

zuvocomp::Params settingsFor (Material m, int ratio)
{
    zuvocomp::Params params;
    // The tone drives the input to its maximum so that even its quieter stretches stay above the knee.
    params.inputDb = m == tone ? 60.0f : zuvocomp::drav.defaultInputDb;
    params.outputDb = zuvocomp::drav.defaultOutputDb;
    params.attackUs = zuvocomp::drav.defaultAttackUs;
    params.releaseMs = zuvocomp::drav.defaultReleaseMs;
    params.ratio = ratio;
    params.autoTrim = true;
    return params;
}

/** Share of samples whose overshoot, at the gain the cell settled on, lies above the knee:
    where the serial solve costs most. Measured one sample per call on a second compressor. */
double shareAboveKnee (const std::vector<std::vector<float>>& source, const zuvocomp::Params& params, bool stereo)
{
    zuvocomp::Compressor c;
    c.prepare (kCoreRate);
    c.setParams (params);
    c.reset();

    const auto n = std::min<size_t> (source[0].size(), static_cast<size_t> (kCoreRate / 2));
    size_t above = 0;
    for (size_t i = 0; i < n; ++i)
    {
        float l = source[0][i], r = source[1][i];
        const double fatigueBefore = c.getFatigue();
        c.process (&l, stereo ? &r : nullptr, 1);
        const double peak = std::max (std::abs (source[0][i]), stereo ? std::abs (source[1][i]) : 0.0f);
        const double levelDb = 20.0 * std::log10 (c.getInputGain() * peak + 1e-6);
        const double threshold = c.getThresholdDb() - c.getVoicing().fatigueThresholdDb * fatigueBefore;
        if (2.0 * (levelDb + c.getGainDb() - threshold) > c.getKneeDb())
            ++above;
    }
    return 100.0 * static_cast<double> (above) / static_cast<double> (n);
}

zuvocomp::kernel::Isa kernelFor (benchmark::State& state, int argument)
{
    const auto isa = state.range (argument) == 0 ? zuvocomp::kernel::Isa::baseline : zuvocomp::kernel::Isa::avx2;
    if (! zuvocomp::kernel::available (isa))
        state.SkipWithError ("this processor cannot run the kernel");
    state.SetLabel (zuvocomp::kernel::name (isa));
    return isa;
}

// The core alone at the oversampled rate of a 48 kHz host.
void coreAlone (benchmark::State& state)
{
    const bool stereo = state.range (0) == 2;
    const int ratio = static_cast<int> (state.range (1));
    const auto kind = static_cast<Material> (state.range (2));
    const auto isa = kernelFor (state, 3);
    const auto source = material (kind);
    const auto params = settingsFor (kind, ratio);
    constexpr int block = 1024;
    const auto length = source[0].size();

    zuvocomp::Compressor compressor { zuvocomp::drav, isa };
    compressor.prepare (kCoreRate);
    compressor.setParams (params);
    compressor.reset();

    std::vector<float> left (block), right (block);
    float* const channels[] = { left.data(), right.data() };
    zuvo::bench::LoopingBlocks walk { length, static_cast<size_t> (block) };
    float deepest = 0.0f;

    for (auto _ : state)
    {
        walk.fill (source, 2, { channels });
        compressor.process (left.data(), stereo ? right.data() : nullptr, block);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
        deepest = std::max (deepest, compressor.takePeakReductionDb());
    }

    state.counters["ns_per_frame"] =
        benchmark::Counter (zuvo::bench::nanosecondItems (block),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["max_reduction_db"] = deepest;
    state.counters["above_knee_pct"] = shareAboveKnee (source, params, stereo);
}

// The gain cell alone, the one serial part of the core, on the stereo levels of the same
// material: the floor under coreAlone.
void gainCellAlone (benchmark::State& state)
{
    const int ratio = static_cast<int> (state.range (0));
    const auto kind = static_cast<Material> (state.range (1));
    const auto isa = kernelFor (state, 2);
    const auto source = material (kind);
    const auto params = settingsFor (kind, ratio);
    constexpr int block = 1024;

    zuvocomp::Compressor compressor { zuvocomp::drav, isa };
    compressor.prepare (kCoreRate);
    compressor.setParams (params);
    compressor.reset();

    // Levels as the core measures them once its input gain has settled.
    const double inputGain = compressor.getInputGainTarget();
    std::vector<double> levels (source[0].size());
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = 20.0 * std::log10 (inputGain * std::max (std::abs (source[0][i]), std::abs (source[1][i])) + 1e-6);

    std::vector<double> gains (block);
    zuvo::bench::LoopingBlocks walk { levels.size(), static_cast<size_t> (block) };
    for (auto _ : state)
    {
        const auto position = walk.next();
        compressor.runGainCell (levels.data() + position, gains.data(), block);
        benchmark::DoNotOptimize (gains.data());
        benchmark::ClobberMemory();
    }

    state.counters["ns_per_sample"] =
        benchmark::Counter (zuvo::bench::nanosecondItems (block),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (coreAlone)
    ->ArgNames ({ "channels", "ratio", "material", "kernel" })
    ->ArgsProduct ({ { 2, 1 }, { 0, 4 }, { programme, noise, tone }, { 1, 0 } });
BENCHMARK (gainCellAlone)
    ->ArgNames ({ "ratio", "material", "kernel" })
    ->ArgsProduct ({ { 0, 4 }, { programme, noise, tone }, { 1, 0 } });
