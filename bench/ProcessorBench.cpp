#include "Median.h"
#include "PluginProcessor.h"
#include "ProgrammeSignal.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <vector>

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

/** Runs the processor over the material, cycling through it block by block. Each
    iteration also runs a bare oversampler, set up as the processor's, over the same block.
    Both are timed per iteration and the figures come from the medians, which a busy machine
    (time slices given to other programs) disturbs far less than the totals. */
void runProcessor (benchmark::State& state,
                   double rate,
                   int channels,
                   int block,
                   const std::vector<std::vector<float>>& source,
                   const std::vector<std::vector<float>>* warmUp = nullptr)
{
    using Clock = std::chrono::steady_clock;

    auto processor = preparedProcessor (rate, channels, block);
    juce::dsp::Oversampling<float> oversampling (
        static_cast<size_t> (channels), 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampling.initProcessing (static_cast<size_t> (block));

    if (warmUp != nullptr)
    {
        juce::AudioBuffer<float> loud (channels, block);
        juce::MidiBuffer none;
        for (size_t start = 0; start + static_cast<size_t> (block) <= (*warmUp)[0].size();
             start += static_cast<size_t> (block))
        {
            for (int ch = 0; ch < channels; ++ch)
                loud.copyFrom (ch, 0, (*warmUp)[static_cast<size_t> (ch)].data() + start, block);
            processor->processBlock (loud, none);
        }
    }

    const auto length = static_cast<int> (source[0].size());
    juce::AudioBuffer<float> buffer (channels, block), yardstick (channels, block);
    juce::MidiBuffer midi;
    zuvo::bench::LoopingBlocks walk { static_cast<size_t> (length), static_cast<size_t> (block) };
    std::vector<double> inProcessor, inOversampler; // seconds per iteration

    for (auto _ : state)
    {
        walk.fill (source, channels, { buffer.getArrayOfWritePointers(), yardstick.getArrayOfWritePointers() });

        const auto t0 = Clock::now();
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        const auto t1 = Clock::now();
        {
            juce::ScopedNoDenormals noDenormals;
            juce::dsp::AudioBlock<float> audio (yardstick);
            oversampling.processSamplesUp (audio);
            oversampling.processSamplesDown (audio);
            benchmark::DoNotOptimize (yardstick.getReadPointer (0));
        }
        const auto t2 = Clock::now();

        inProcessor.push_back (std::chrono::duration<double> (t1 - t0).count());
        inOversampler.push_back (std::chrono::duration<double> (t2 - t1).count());
    }

    const double processorSeconds = zuvo::bench::median (inProcessor),
                 oversamplerSeconds = zuvo::bench::median (inOversampler);

    // Audio seconds per second of processing, the same cost in the oversampler's unit, and the
    // processor's cost as a multiple of the oversampler's alone.
    state.counters["rt_factor"] = block / rate / processorSeconds;
    state.counters["ns_per_sample_ch"] = processorSeconds * 1.0e9 / (block * channels);
    state.counters["x_oversampler"] = processorSeconds / oversamplerSeconds;
    state.counters["max_reduction_db"] = processor->meterGainReductionDb.exchange (0.0f);
}

void processBlock (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto channels = static_cast<int> (state.range (1));
    runProcessor (
        state, rate, channels, static_cast<int> (state.range (2)), zuvo::bench::programme (channels, rate, 0.5));
}

/** What the input is made of, for the hostile-input figures. */
enum Material
{
    normal,
    denormal, // the material scaled into the float denormal range (around 1e-39)
    silenceAfterLoud, // filters and smoothers decaying from loud material through the denormal range
    nonFinite, // the material with NaN and infinities scattered through it
};

// Each must cost about the same as the normal material: no denormal slowdown, and
// non-finite samples do not send the maths down a slow path.
void processBlockHostileInput (benchmark::State& state)
{
    const auto material = static_cast<Material> (state.range (0));
    auto source = zuvo::bench::programme (2, 48000.0, material == denormal ? 2.0e-39 : 0.5);
    const auto loud = zuvo::bench::programme (2, 48000.0, 1.0);

    if (material == silenceAfterLoud)
        for (auto& channel : source)
            std::fill (channel.begin(), channel.end(), 0.0f);

    if (material == nonFinite)
        for (auto& channel : source)
            for (size_t i = 0; i < channel.size(); i += 61)
                channel[i] =
                    i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();

    runProcessor (state, 48000.0, 2, 512, source, material == silenceAfterLoud ? &loud : nullptr);
}
} // namespace

BENCHMARK (processBlock)
    ->ArgNames ({ "rate", "channels", "block" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 2, 1 }, { 64, 512, 2048 } });
BENCHMARK (processBlockHostileInput)->ArgName ("material")->DenseRange (normal, nonFinite);

namespace
{
/** What a stretch of the spike run is made of. */
enum class Stretch
{
    ordinary,
    firstAfterPrepare,
    jumpToAll,
    denormalTail, // silence after loud material: every filter decays through the denormal range
    denormalInput,
};

/** Host-rate stretches of the spike run, in blocks of 64. */
struct SpikePlan
{
    static constexpr int block = 64;
    static constexpr int blocks = 6000; // 8 s at 48 kHz
    static constexpr int prepareEvery = 1500;

    static Stretch kindOf (int b)
    {
        if (b % prepareEvery == 0)
            return Stretch::firstAfterPrepare;
        if (b % 400 == 200)
            return Stretch::jumpToAll;
        const int phase = b % 1500;
        if (phase >= 900 && phase < 1100)
            return Stretch::denormalTail;
        if (phase >= 1100 && phase < 1200)
            return Stretch::denormalInput;
        return Stretch::ordinary;
    }
};

/** Every parameter moves at every block; the ratio jumps to ALL every 400 blocks. */
void automateSpikeRun (ZuvoCompAudioProcessor& p, int b)
{
    const auto& parameters = p.getParameters();
    const auto wave = [b] (int period)
    { return 0.5f + 0.5f * std::sin (6.2831853f * static_cast<float> (b) / period); };
    parameters[0]->setValueNotifyingHost (wave (97)); // input
    parameters[1]->setValueNotifyingHost (wave (131)); // output
    parameters[2]->setValueNotifyingHost (wave (53)); // attack
    parameters[3]->setValueNotifyingHost (wave (71)); // release
    const bool all = b % 400 >= 200 && b % 400 < 260;
    parameters[4]->setValueNotifyingHost (all ? 1.0f : static_cast<float> ((b / 100) % 4) / 4.0f); // ratio
    parameters[5]->setValueNotifyingHost (0.7f + 0.3f * wave (89)); // mix
    parameters[6]->setValueNotifyingHost ((b / 250) % 2 == 0 ? 1.0f : 0.0f); // trim
    parameters[7]->setValueNotifyingHost (b % 1000 < 950 ? 1.0f : 0.0f); // active
}

// A long run at block 64 with every parameter moving at every block: the slowest block as a
// multiple of the median, overall and for each kind of stretch that might cost more. Each
// iteration plays the same run; a block's time is its fastest over the iterations, which
// keeps other programs' interruptions out and leaves any cost of our own in.
void processBlockSpikes (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr double rate = 48000.0;
    constexpr int block = SpikePlan::block;

    const auto loud = zuvo::bench::programme (2, rate, 0.9);
    const auto tiny = zuvo::bench::programme (2, rate, 2.0e-39);
    std::vector<double> fastest (SpikePlan::blocks, std::numeric_limits<double>::max());
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        std::unique_ptr<ZuvoCompAudioProcessor> processor;
        for (int b = 0; b < SpikePlan::blocks; ++b)
        {
            const auto kind = SpikePlan::kindOf (b);
            if (kind == Stretch::firstAfterPrepare)
                processor = preparedProcessor (rate, 2, block);

            const auto& source = kind == Stretch::denormalInput ? tiny : loud;
            const auto offset = static_cast<size_t> (b * block) % (source[0].size() - block);
            for (int ch = 0; ch < 2; ++ch)
            {
                if (kind == Stretch::denormalTail)
                    buffer.clear (ch, 0, block);
                else
                    buffer.copyFrom (ch, 0, source[static_cast<size_t> (ch)].data() + offset, block);
            }
            automateSpikeRun (*processor, b);

            const auto t0 = Clock::now();
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            const auto t1 = Clock::now();
            fastest[static_cast<size_t> (b)] =
                std::min (fastest[static_cast<size_t> (b)], std::chrono::duration<double> (t1 - t0).count());
        }
    }

    auto sorted = fastest;
    const double typical = zuvo::bench::median (sorted);
    double worst = 0.0, worstFirst = 0.0, worstAll = 0.0, worstTail = 0.0, worstTiny = 0.0;
    for (int b = 0; b < SpikePlan::blocks; ++b)
    {
        const double x = fastest[static_cast<size_t> (b)] / typical;
        worst = std::max (worst, x);
        switch (SpikePlan::kindOf (b))
        {
            case Stretch::firstAfterPrepare:
                worstFirst = std::max (worstFirst, x);
                break;
            case Stretch::jumpToAll:
                worstAll = std::max (worstAll, x);
                break;
            case Stretch::denormalTail:
                worstTail = std::max (worstTail, x);
                break;
            case Stretch::denormalInput:
                worstTiny = std::max (worstTiny, x);
                break;
            case Stretch::ordinary:
                break;
        }
    }

    state.counters["median_block_us"] = typical * 1.0e6;
    state.counters["worst_x_median"] = worst;
    state.counters["first_after_prepare_x"] = worstFirst;
    state.counters["jump_to_all_x"] = worstAll;
    state.counters["denormal_tail_x"] = worstTail;
    state.counters["denormal_input_x"] = worstTiny;
}
} // namespace

BENCHMARK (processBlockSpikes)->Iterations (7)->Unit (benchmark::kMillisecond);
