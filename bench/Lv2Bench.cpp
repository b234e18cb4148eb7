#include "Lv2Host.h"
#include "Median.h"
#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "ProgrammeSignal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
/** The built LV2 plug-in's run(), as a plain lilv host calls it with separate input and output
    buffers, against processBlock on a processor of this program given the same audio in the same
    iteration. With automation, every control moves at every block: run() applies them from its
    ports, the processor gets them through the parameters' host calls, timed apart from
    processBlock and with it. The figures come from the medians of per-iteration clock readings. */
void lv2Run (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr double rate = 48000.0;
    const auto channels = static_cast<int> (state.range (0));
    const auto block = static_cast<int> (state.range (1));
    const bool automated = state.range (2) != 0;

    zuvo::test::lv2::Plugin plugin (channels, rate, zuvo::test::lv2::Features::plain, block);
    if (! plugin.isLoaded())
    {
        state.SkipWithError (plugin.error.c_str());
        return;
    }
    plugin.activate();

    ZuvoCompAudioProcessor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    const auto source = zuvo::bench::programme (channels, rate);
    const auto length = static_cast<int> (source[0].size());
    juce::AudioBuffer<float> output (channels, block), direct (channels, block);
    juce::MidiBuffer midi;
    float* outputs[2] = { output.getWritePointer (0), output.getWritePointer (channels - 1) };
    const auto& parameters = processor.getParameters();
    std::vector<double> viaLv2, viaHostCalls, viaProcessBlock;
    zuvo::bench::LoopingBlocks walk { static_cast<size_t> (length), static_cast<size_t> (block) };
    int iteration = 0;

    for (auto _ : state)
    {
        const auto position = walk.fill (source, channels, { direct.getArrayOfWritePointers() });
        const float* inputs[2] = { source[0].data() + position,
                                   source[static_cast<size_t> (channels - 1)].data() + position };

        // Automation sweeps each control across its range, a different point at every block.
        const float proportion = static_cast<float> (iteration++ % 17) / 16.0f;
        if (automated)
            for (uint32_t i = 0; i < zuvo::test::lv2::kNumControls; ++i)
            {
                const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameters[static_cast<int> (i)]);
                const float plain = ranged.convertFrom0to1 (proportion);
                const bool percent = zuvo::engine::kParameters[i].text == zuvo::engine::ValueText::percent;
                plugin.control (i) = percent ? plain * 100.0f : plain;
            }

        const auto t0 = Clock::now();
        plugin.run (inputs, outputs, static_cast<uint32_t> (block));
        benchmark::DoNotOptimize (outputs[0]);
        const auto t1 = Clock::now();
        // The framework's own wrappers make these host calls inside their process call.
        if (automated)
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (proportion);
        const auto t2 = Clock::now();
        processor.processBlock (direct, midi);
        benchmark::DoNotOptimize (direct.getReadPointer (0));
        const auto t3 = Clock::now();

        viaLv2.push_back (std::chrono::duration<double> (t1 - t0).count());
        viaHostCalls.push_back (std::chrono::duration<double> (t3 - t1).count());
        viaProcessBlock.push_back (std::chrono::duration<double> (t3 - t2).count());
    }

    const double lv2Seconds = zuvo::bench::median (viaLv2);
    state.counters["ns_per_sample_ch"] = lv2Seconds * 1.0e9 / (block * channels);
    state.counters["rt_factor"] = block / rate / lv2Seconds;
    state.counters["x_processBlock"] = lv2Seconds / zuvo::bench::median (viaProcessBlock);
    if (automated)
        state.counters["x_hostCalls_processBlock"] = lv2Seconds / zuvo::bench::median (viaHostCalls);
}
} // namespace

BENCHMARK (lv2Run)
    ->ArgNames ({ "channels", "block", "automated" })
    ->ArgsProduct ({ { 2, 1 }, { 64, 512, 2048 }, { 0, 1 } });
