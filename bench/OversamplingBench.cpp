#include "DelayedDryMix.h"
#include "HalfBandDesign.h"
#include "Median.h"
#include "Oversampler2x.h"
#include "ProgrammeSignal.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <vector>

namespace
{
// The oversampler alone, set up exactly as the processor sets it up: the yardstick for
// the whole processBlock.
void oversamplerUpDown (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto channels = static_cast<int> (state.range (0));
    const auto block = static_cast<int> (state.range (1));

    juce::dsp::Oversampling<float> oversampling (
        static_cast<size_t> (channels), 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampling.initProcessing (static_cast<size_t> (block));

    const auto source = zuvo::bench::programme (channels, 48000.0);
    const auto length = static_cast<int> (source[0].size());
    juce::AudioBuffer<float> buffer (channels, block);
    zuvo::bench::LoopingBlocks walk { static_cast<size_t> (length), static_cast<size_t> (block) };

    for (auto _ : state)
    {
        walk.fill (source, channels, { buffer.getArrayOfWritePointers() });

        juce::dsp::AudioBlock<float> audio (buffer);
        auto up = oversampling.processSamplesUp (audio);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampling.processSamplesDown (audio);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["ns_per_sample_ch"] =
        benchmark::Counter (zuvo::bench::nanosecondItems (block * channels),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (oversamplerUpDown)->ArgNames ({ "channels", "block" })->ArgsProduct ({ { 2, 1 }, { 64, 512, 2048 } });

namespace
{
// The processor's own up and down stage, with the framework's oversampler run on the same
// block in the same iteration: x_framework is the ratio of their median times.
void ownOversampler (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    juce::ScopedNoDenormals noDenormals;
    const auto channels = static_cast<int> (state.range (0));
    const auto block = static_cast<int> (state.range (1));
    const auto isa = state.range (2) == 1 ? zuvocomp::kernel::Isa::avx2 : zuvocomp::kernel::Isa::baseline;
    state.SetLabel (zuvocomp::kernel::available (isa) ? zuvocomp::kernel::name (isa) : "avx2 missing: baseline");

    zuvocomp::Oversampler2x ours (isa);
    const auto filters = zuvo::engine::maximumQualityHalfBands();
    ours.prepare (filters.up, filters.down, channels, block);
    juce::dsp::Oversampling<float> framework (
        static_cast<size_t> (channels), 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    framework.initProcessing (static_cast<size_t> (block));

    const auto source = zuvo::bench::programme (channels, 48000.0);
    const auto length = static_cast<int> (source[0].size());
    juce::AudioBuffer<float> buffer (channels, block), yardstick (channels, block);
    zuvo::bench::LoopingBlocks walk { static_cast<size_t> (length), static_cast<size_t> (block) };
    std::vector<double> inOurs, inFramework; // seconds per iteration

    for (auto _ : state)
    {
        walk.fill (source, channels, { buffer.getArrayOfWritePointers(), yardstick.getArrayOfWritePointers() });

        const auto t0 = Clock::now();
        float* const* up = ours.up (buffer.getArrayOfWritePointers(), channels, 0, block);
        benchmark::DoNotOptimize (up[0]);
        ours.down (buffer.getArrayOfWritePointers(), channels, 0, block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        const auto t1 = Clock::now();
        juce::dsp::AudioBlock<float> audio (yardstick);
        benchmark::DoNotOptimize (framework.processSamplesUp (audio).getChannelPointer (0));
        framework.processSamplesDown (audio);
        benchmark::DoNotOptimize (yardstick.getReadPointer (0));
        const auto t2 = Clock::now();

        inOurs.push_back (std::chrono::duration<double> (t1 - t0).count());
        inFramework.push_back (std::chrono::duration<double> (t2 - t1).count());
    }

    const double oursSeconds = zuvo::bench::median (inOurs), frameworkSeconds = zuvo::bench::median (inFramework);
    state.counters["ns_per_sample_ch"] = oursSeconds * 1.0e9 / (block * channels);
    state.counters["x_framework"] = oursSeconds / frameworkSeconds;
}
} // namespace

BENCHMARK (ownOversampler)
    ->ArgNames ({ "channels", "block", "kernel" })
    ->ArgsProduct ({ { 2, 1 }, { 64, 512, 2048 }, { 1, 0 } });

namespace
{
// The dry path alone, push and mix with a 49-sample delay, for each way of doing it: the
// framework's mixer (an interpolating delay line, one sample at a time) and ours.
void dryPath (benchmark::State& state)
{
    const bool framework = state.range (0) == 0;
    const auto channels = static_cast<int> (state.range (1));
    const auto block = static_cast<int> (state.range (2));
    state.SetLabel (framework ? "juce::dsp::DryWetMixer" : "DelayedDryMix");

    juce::dsp::DryWetMixer<float> mixer (256);
    mixer.prepare ({ 48000.0, static_cast<juce::uint32> (block), static_cast<juce::uint32> (channels) });
    mixer.setWetLatency (49.0f);
    mixer.setWetMixProportion (0.7f);
    mixer.reset();
    zuvo::engine::DelayedDryMix ours;
    ours.prepare (48000.0, block, channels, 49);
    ours.setWetProportion (0.7f);
    ours.reset();

    const auto source = zuvo::bench::programme (channels, 48000.0);
    const auto length = static_cast<int> (source[0].size());
    juce::AudioBuffer<float> buffer (channels, block);
    zuvo::bench::LoopingBlocks walk { static_cast<size_t> (length), static_cast<size_t> (block) };

    for (auto _ : state)
    {
        walk.fill (source, channels, { buffer.getArrayOfWritePointers() });

        if (framework)
        {
            juce::dsp::AudioBlock<float> audio (buffer);
            mixer.pushDrySamples (audio);
            mixer.mixWetSamples (audio);
        }
        else
        {
            ours.pushDry (buffer.getArrayOfWritePointers(), channels, 0, block);
            ours.mixWet (buffer.getArrayOfWritePointers(), channels, 0, block);
            benchmark::DoNotOptimize (ours.takeLargestMeanSquare (channels, block));
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["ns_per_sample_ch"] =
        benchmark::Counter (zuvo::bench::nanosecondItems (block * channels),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (dryPath)->ArgNames ({ "impl", "channels", "block" })->ArgsProduct ({ { 0, 1 }, { 2, 1 }, { 64, 512 } });
