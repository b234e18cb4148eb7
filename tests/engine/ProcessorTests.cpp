#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace zuvo::test;

namespace
{
constexpr float kExact = 0.0f;
constexpr float kRoundingTolerance = 1.0e-6f;
constexpr double kRate = 48000.0;
constexpr int kRampSamples = 4800; // the mixer's 50 ms gain ramp, doubled for margin

struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyNotifications;
    }
    int latencyNotifications = 0;
};
} // namespace

TEST (Processor, IdentityTowardsTheHost)
{
    ZuvoCompAudioProcessor p;
    EXPECT_EQ (p.getName(), "ZUVO COMP DRAV");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (5), "ZUVO COMP DRAV");
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getBypassParameter(), nullptr) << "the power switch is an ordinary parameter";

    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::create7point1(), Set::create7point1(), false },
        { Set::discreteChannels (2), Set::discreteChannels (2), false },
        { Set::discreteChannels (1), Set::mono(), false },
        { Set::mono(), Set::disabled(), false },
    };

    ZuvoCompAudioProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutWith (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, ReportsFortyNineSamplesOfLatencyAndNotifiesOnlyOnChange)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        ZuvoCompAudioProcessor p;
        LatencyListener listener;
        p.addListener (&listener);

        prepare (p, rate, 512);
        EXPECT_EQ (p.getLatencySamples(), kLatency) << rate;
        EXPECT_EQ (listener.latencyNotifications, 1) << rate;

        prepare (p, rate, 512);
        EXPECT_EQ (p.getLatencySamples(), kLatency) << rate;
        EXPECT_EQ (listener.latencyNotifications, 1) << "same latency again must not notify the host";
        p.removeListener (&listener);
    }
}

TEST (Processor, PreparesTheCompressorAtTwiceTheHostRate)
{
    ZuvoCompAudioProcessor p;
    prepare (p, 48000.0, 512);
    EXPECT_DOUBLE_EQ (p.getCompressor().getSampleRate(), 96000.0);
    EXPECT_NEAR (p.getCompressor().getAttackCoeff(), std::exp (-1.0 / 19.2), 1.0e-12)
        << "200 us at 96 kHz is 19.2 samples";
}

TEST (Processor, PrepareClearsTheCompressorsRunningState)
{
    ZuvoCompAudioProcessor p;
    prepare (p, kRate, 512);
    setParameter (p, "input", 60.0f);
    auto loud = makeSignal (2, 24000, kRate, 0.9f);
    processInBlocks (p, loud, 512);
    ASSERT_LT (p.getCompressor().getGainDb(), -6.0) << "the fixture must compress hard";
    ASSERT_GT (p.getCompressor().getFatigue(), 0.1);

    prepare (p, kRate, 512);
    EXPECT_EQ (p.getCompressor().getGainDb(), 0.0);
    EXPECT_EQ (p.getCompressor().getFatigue(), 0.0);
}

TEST (Processor, LeavesAudioAndMetersAloneWhenItCannotProcess)
{
    const auto original = makeSignal (2, 256, kRate);
    juce::MidiBuffer midi;

    {
        SCOPED_TRACE ("before prepareToPlay");
        ZuvoCompAudioProcessor p;
        auto buffer = original;
        p.processBlock (buffer, midi);
        EXPECT_EQ (maxDifference (buffer, original), kExact);
        EXPECT_EQ (p.meterGainReductionDb.load(), 0.0f);
        EXPECT_EQ (p.meterOutputPower.load(), 0.0f);
    }
    {
        SCOPED_TRACE ("a block of zero samples");
        ZuvoCompAudioProcessor p;
        prepare (p, kRate, 256);
        juce::AudioBuffer<float> empty (2, 0);
        p.processBlock (empty, midi);
        EXPECT_EQ (p.meterGainReductionDb.load(), 0.0f);
        EXPECT_EQ (p.meterOutputPower.load(), 0.0f);
    }
}

TEST (Processor, SilenceInGivesExactSilenceOut)
{
    ZuvoCompAudioProcessor p;
    prepare (p, kRate, 512);
    juce::AudioBuffer<float> buffer (2, 4096);
    buffer.clear();
    // A clear flag would let processing skip the work; real hosts hand over written zeros.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.0f, buffer.getNumSamples());

    processInBlocks (p, buffer, 512);
    EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (p.meterGainReductionDb.load(), 0.0f);
    EXPECT_EQ (p.meterOutputPower.load(), 0.0f);
}

TEST (Processor, OneLargeHostBlockEqualsTheSameAudioInPreparedSizedBlocks)
{
    const auto input = makeSignal (2, 8192, kRate, 0.8f);

    ZuvoCompAudioProcessor large, small;
    prepare (large, kRate, 512);
    prepare (small, kRate, 512);

    auto a = input;
    auto b = input;
    processInBlocks (large, a, 2048); // each call is split into four sub-blocks of 512
    processInBlocks (small, b, 512);
    EXPECT_EQ (maxDifference (a, b), kExact);
}

// A format may move a parameter with setValue alone between two blocks (the LV2 wrapper does);
// whichever parameter it is, the very next block must sound different.
TEST (Processor, AParameterMovedBetweenBlocksIsHeardInTheNextBlock)
{
    constexpr float kAudible = 1.0e-4f; // smaller than any of these changes makes in one block
    struct Case
    {
        const char* id;
        float plain;
    };
    const Case cases[] = {
        { "input", 45.0f }, { "output", -6.0f }, { "attack", 700.0f }, { "release", 60.0f },
        { "ratio", 4.0f },  { "mix", 0.4f },     { "trim", 0.0f },     { "active", 0.0f },
    };
    // The move comes just before the block in which the second burst starts (at 100 ms), so
    // that the block both attacks and releases.
    constexpr int block = 512, moveAt = 9;
    const auto input = makeSignal (2, (moveAt + 1) * block, kRate, 0.9f);

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.id);
        ZuvoCompAudioProcessor still, moved;
        prepare (still, kRate, block);
        prepare (moved, kRate, block);
        juce::AudioBuffer<float> a (2, block), b (2, block);
        juce::MidiBuffer midi;
        for (int round = 0; round <= moveAt; ++round)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                a.copyFrom (ch, 0, input, ch, round * block, block);
                b.copyFrom (ch, 0, input, ch, round * block, block);
            }
            if (round == moveAt)
            {
                auto* parameter = moved.apvts.getParameter (tc.id);
                ASSERT_NE (parameter, nullptr);
                parameter->setValue (parameter->convertTo0to1 (tc.plain));
            }
            still.processBlock (a, midi);
            moved.processBlock (b, midi);
        }
        EXPECT_GT (maxDifference (a, b), kAudible) << "the block after the move";
    }
}

TEST (Processor, PassesTheInputDelayedByTheLatencyWhenDryOnly)
{
    struct Case
    {
        const char* name;
        bool active;
        float mix;
    };
    const Case cases[] = {
        { "power off, mix 100 %", false, 1.0f },
        { "power off, mix 30 %", false, 0.3f },
        { "power on, mix 0 %", true, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZuvoCompAudioProcessor p;
        prepare (p, kRate, 512);
        setParameter (p, "active", c.active ? 1.0f : 0.0f);
        setParameter (p, "mix", c.mix);

        const auto input = makeSignal (2, 16384, kRate);
        auto output = input;
        processInBlocks (p, output, 512);

        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = kRampSamples; i < input.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i - kLatency)));
        EXPECT_LE (worst, kRoundingTolerance);
    }
}

// A host's own bypass must keep the latency it compensates for, or a bypassed track moves
// 49 samples earlier.
TEST (Processor, HostBypassPassesTheInputDelayedByTheLatency)
{
    ZuvoCompAudioProcessor p;
    prepare (p, kRate, 512);

    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    buffer.setSample (0, 100, 1.0f);
    buffer.setSample (1, 300, -0.5f);

    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, 512);
        p.processBlockBypassed (view, midi);
    }

    juce::AudioBuffer<float> expected (2, 1024);
    expected.clear();
    expected.setSample (0, 100 + kLatency, 1.0f);
    expected.setSample (1, 300 + kLatency, -0.5f);
    EXPECT_EQ (maxDifference (buffer, expected), kExact);
}

// Bypassing is the IN switch as the host sees it: the same ramp both ways, the compressor kept
// running, so engaging and releasing it sound alike.
TEST (Processor, HostBypassChangesOverExactlyAsTheInSwitch)
{
    const auto input = makeSignal (2, 48 * 512, kRate, 0.7f);
    constexpr int kBlock = 512, kOff = 8, kOn = 24; // blocks where bypass starts and ends

    ZuvoCompAudioProcessor bySwitch, byHost;
    prepare (bySwitch, kRate, kBlock);
    prepare (byHost, kRate, kBlock);

    auto switched = input;
    auto bypassed = input;
    juce::MidiBuffer midi;
    for (int b = 0; b * kBlock < input.getNumSamples(); ++b)
    {
        const bool off = b >= kOff && b < kOn;
        setParameter (bySwitch, "active", off ? 0.0f : 1.0f);

        juce::AudioBuffer<float> a (switched.getArrayOfWritePointers(), 2, b * kBlock, kBlock);
        juce::AudioBuffer<float> h (bypassed.getArrayOfWritePointers(), 2, b * kBlock, kBlock);
        bySwitch.processBlock (a, midi);
        if (off)
            byHost.processBlockBypassed (h, midi);
        else
            byHost.processBlock (h, midi);
    }

    EXPECT_EQ (maxDifference (switched, bypassed), kExact);
    EXPECT_LT (byHost.getCompressor().getGainDb(), -1.0) << "the fixture must compress, or wet and dry sound alike";
}

TEST (Processor, HalfMixIsHalfDelayedDryPlusHalfCompressed)
{
    const auto input = makeSignal (2, 16384, kRate, 0.7f);

    ZuvoCompAudioProcessor wetOnly, half;
    prepare (wetOnly, kRate, 512);
    prepare (half, kRate, 512);
    setParameter (half, "mix", 0.5f);

    auto wet = input;
    auto mixed = input;
    processInBlocks (wetOnly, wet, 512);
    processInBlocks (half, mixed, 512);

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = kRampSamples; i < input.getNumSamples(); ++i)
        {
            const float expected = 0.5f * input.getSample (ch, i - kLatency) + 0.5f * wet.getSample (ch, i);
            worst = juce::jmax (worst, std::abs (mixed.getSample (ch, i) - expected));
        }
    EXPECT_LE (worst, kRoundingTolerance);
}

TEST (Processor, MonoProcessesOneChannelAndStereoDetectionIsLinked)
{
    const auto mono = makeSignal (1, 8192, kRate, 0.8f);

    ZuvoCompAudioProcessor monoProc, stereoProc, unevenProc;
    prepare (monoProc, kRate, 512, 1);
    prepare (stereoProc, kRate, 512, 2);
    prepare (unevenProc, kRate, 512, 2);
    EXPECT_EQ (monoProc.getTotalNumOutputChannels(), 1);

    auto monoOut = mono;
    processInBlocks (monoProc, monoOut, 512);

    juce::AudioBuffer<float> twin (2, mono.getNumSamples());
    twin.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    twin.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
    auto uneven = twin;
    uneven.applyGain (1, 0, uneven.getNumSamples(), 3.0f); // a louder right channel

    processInBlocks (stereoProc, twin, 512);
    processInBlocks (unevenProc, uneven, 512);

    float worst = 0.0f;
    for (int i = 0; i < mono.getNumSamples(); ++i)
        worst = juce::jmax (worst, std::abs (monoOut.getSample (0, i) - twin.getSample (0, i)));
    EXPECT_EQ (worst, kExact) << "mono equals the left of a stereo pair with identical channels";

    float leftChange = 0.0f;
    for (int i = kRampSamples; i < mono.getNumSamples(); ++i)
        leftChange = juce::jmax (leftChange, std::abs (uneven.getSample (0, i) - twin.getSample (0, i)));
    EXPECT_GT (leftChange, 0.01f) << "a louder right channel must compress the left too";
}

// A host may hand a stereo-prepared instance a one-channel buffer. The right channel the
// oversampler keeps from earlier stereo blocks (the last block's output) must not reach the
// linked detector: the twin blocks first make the two instances agree exactly, then a quieter
// mono stretch would be held down by that stale right channel, made loud here by the output
// gain.
TEST (Processor, MonoBufferAfterAStereoPrepareEqualsAMonoInstance)
{
    constexpr int kBlock = 512, kTwinSamples = 8192;
    auto signal = makeSignal (1, 2 * kTwinSamples, kRate, 0.9f);
    signal.applyGain (0, kTwinSamples, kTwinSamples, 0.1f);

    ZuvoCompAudioProcessor monoPrepared, stereoPrepared;
    prepare (monoPrepared, kRate, kBlock, 1);
    prepare (stereoPrepared, kRate, kBlock, 2);
    for (auto* p : { &monoPrepared, &stereoPrepared })
    {
        setParameter (*p, "trim", 0.0f);
        setParameter (*p, "output", 24.0f);
    }

    auto monoOut = signal;
    processInBlocks (monoPrepared, monoOut, kBlock);

    juce::AudioBuffer<float> twin (2, kTwinSamples);
    for (int ch = 0; ch < 2; ++ch)
        twin.copyFrom (ch, 0, signal, 0, 0, kTwinSamples);
    processInBlocks (stereoPrepared, twin, kBlock);

    juce::AudioBuffer<float> rest (1, kTwinSamples);
    rest.copyFrom (0, 0, signal, 0, kTwinSamples, kTwinSamples);
    processInBlocks (stereoPrepared, rest, kBlock);

    juce::AudioBuffer<float> stereoOut (1, signal.getNumSamples());
    stereoOut.copyFrom (0, 0, twin, 0, 0, kTwinSamples);
    stereoOut.copyFrom (0, kTwinSamples, rest, 0, 0, kTwinSamples);
    EXPECT_EQ (maxDifference (stereoOut, monoOut), kExact);
}

TEST (Processor, MetersHoldTheirMaximaUntilTaken)
{
    ZuvoCompAudioProcessor p;
    prepare (p, kRate, 512);

    auto loud = makeSignal (2, 4096, kRate, 0.9f);
    processInBlocks (p, loud, 512);
    const float gr = p.meterGainReductionDb.load();
    const float power = p.meterOutputPower.load();
    ASSERT_GT (gr, 1.0f);
    ASSERT_GT (power, 0.0f);

    auto quiet = makeSignal (2, 4096, kRate, 0.001f);
    processInBlocks (p, quiet, 512);
    EXPECT_EQ (p.meterGainReductionDb.load(), gr) << "maxima only grow while nobody takes them";
    EXPECT_EQ (p.meterOutputPower.load(), power);

    EXPECT_EQ (p.meterGainReductionDb.exchange (0.0f), gr);
    EXPECT_EQ (p.meterOutputPower.exchange (0.0f), power);
    processInBlocks (p, quiet, 512);
    EXPECT_LT (p.meterGainReductionDb.load(), gr);
    EXPECT_LT (p.meterOutputPower.load(), power);
}

TEST (Processor, SilenceAfterAPrepareShowsNoReductionWhateverTheBlockLength)
{
    juce::MidiBuffer midi;
    for (const int block : { 1, 2, 3, 5, 7, 31, 33, 65 })
    {
        SCOPED_TRACE (testing::Message() << "host block of " << block);
        ZuvoCompAudioProcessor p;
        prepare (p, kRate, 512);
        setParameter (p, "input", 60.0f);
        auto loud = makeSignal (2, 4096, kRate, 0.9f);
        processInBlocks (p, loud, 512);
        ASSERT_GT (p.meterGainReductionDb.exchange (0.0f), 20.0f) << "the material must compress hard";

        prepare (p, kRate, 512);
        juce::AudioBuffer<float> silence (2, block);
        silence.clear();
        p.processBlock (silence, midi);
        EXPECT_EQ (p.meterGainReductionDb.load(), 0.0f) << "the meter shows reduction on silence";
    }
}

TEST (Processor, OutputPowerIsTheLargestChannelMeanSquareOfTheBlock)
{
    ZuvoCompAudioProcessor p;
    prepare (p, kRate, 1024);
    setParameter (p, "active", 0.0f);
    setParameter (p, "mix", 0.0f);

    // After the dry path settles the output is the input delayed, so its power is known.
    juce::AudioBuffer<float> buffer (2, 1024);
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, 0.25f);
            buffer.setSample (1, i, 0.5f);
        }
        p.meterOutputPower.store (0.0f);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }
    EXPECT_NEAR (p.meterOutputPower.load(), 0.25f, 1.0e-4f) << "0.5 squared, the louder channel";
}

TEST (Processor, NonFiniteInputIsSilencedAndLeavesNoTrace)
{
    const auto clean = makeSignal (2, 16384, kRate, 0.8f);
    auto poisoned = clean;
    auto silenced = clean;
    const float hazards[] = { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    for (int i = 2000; i < 2600; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            poisoned.setSample (ch, i, hazards[(i + ch) % 3]);
            silenced.setSample (ch, i, 0.0f);
        }

    ZuvoCompAudioProcessor a, b;
    prepare (a, kRate, 512);
    prepare (b, kRate, 512);
    processInBlocks (a, poisoned, 512);
    processInBlocks (b, silenced, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < poisoned.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (poisoned.getSample (ch, i))) << "channel " << ch << " sample " << i;

    EXPECT_EQ (maxDifference (poisoned, silenced), kExact) << "a non-finite sample must act as silence, nothing more";
    EXPECT_TRUE (std::isfinite (a.getCompressor().getGainDb()));
    EXPECT_TRUE (std::isfinite (a.meterOutputPower.load()));
}
