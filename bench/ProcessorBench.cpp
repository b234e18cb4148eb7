#include "PluginProcessor.h"
#include "ProgrammeSignal.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
std::unique_ptr<ZuvoCompAudioProcessor> preparedProcessor (double rate, int channels, int block)
{
    auto processor = std::make_unique<ZuvoCompAudioProcessor>();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);
    return processor;
}

/** Runs the processor over the material, cycling through it block by block. */
void runProcessor (benchmark::State& state, double rate, int channels, int block, double level)
{
    auto processor = preparedProcessor (rate, channels, block);
    const auto source = zuvobench::programme (channels, rate, level);
    const auto length = static_cast<int> (source[0].size());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        if (position + block > length)
            position = 0;
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, source[static_cast<size_t> (ch)].data() + position, block);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += block;
    }

    // Audio seconds per CPU second, and the same cost in the oversampler's unit.
    state.counters["rt_factor"] = benchmark::Counter (block / rate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns_per_sample_ch"] = benchmark::Counter (zuvobench::nanosecondItems (block * channels),
                                                             benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["max_reduction_db"] = processor->meterGainReductionDb.exchange (0.0f);
}

void processBlock (benchmark::State& state)
{
    runProcessor (state, static_cast<double> (state.range (0)), static_cast<int> (state.range (1)), static_cast<int> (state.range (2)), 0.5);
}

// The same material scaled into the float denormal range (around 1e-39) against the
// normal level: the two must cost the same.
void processBlockDenormalInput (benchmark::State& state)
{
    const bool denormal = state.range (0) != 0;
    runProcessor (state, 48000.0, 2, 512, denormal ? 2.0e-39 : 0.5);
}
} // namespace

BENCHMARK (processBlock)->ArgNames ({ "rate", "channels", "block" })->ArgsProduct ({ { 44100, 48000, 96000 }, { 2, 1 }, { 64, 512, 2048 } });
BENCHMARK (processBlockDenormalInput)->ArgName ("denormal")->Arg (0)->Arg (1);
