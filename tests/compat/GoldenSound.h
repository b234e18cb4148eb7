#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <utility>

/** The golden sound: a few settings run on one generated input, whose expected renders a released
    version stored beside its state fixtures. The fixture writer and the test share this table, the
    input and the render, so they cannot drift apart. */
namespace zuvo::test::compat::golden
{
constexpr double kSampleRate = 48000.0;
constexpr int kNumChannels = 2;
constexpr int kNumSamples = 14400; // 0.3 s
constexpr int kBlockSize = 256;
constexpr juce::uint64 kSeed = 0x5eed2026u;

/** The largest sample difference allowed against a stored render, in dB of full scale. An error
    of 1e-6 of full scale on every sample going in comes out at up to -112 dBFS (the output gain of
    a preset raises it), and float rounding of another summation order far lower; a tenth of a dB
    more input comes out near -59 dBFS, a microsecond more attack near -80. */
constexpr double kToleranceDbfs = -100.0;

struct Setting
{
    const char* name; // also the stored render's file name, without ".wav"
    const char* preset; // a factory preset by name, loaded as a host loads one; or null
    std::array<std::pair<const char*, float>, 3> values; // plain values over the defaults (or the preset); null IDs end
};

/** Every version's stored renders were made from these and from makeInput(): change neither. A
    setting added later goes at the end, with its render in the folder of the version adding it. */
inline constexpr std::array<Setting, 4> kSettings { {
    { "default", nullptr, { { { nullptr, 0.0f }, { nullptr, 0.0f }, { nullptr, 0.0f } } } },
    { "ratio-all-input-high", nullptr, { { { "ratio", 4.0f }, { "input", 48.0f }, { nullptr, 0.0f } } } },
    { "short-attack-mix-50", nullptr, { { { "attack", 20.0f }, { "mix", 0.5f }, { nullptr, 0.0f } } } },
    { "preset-slow-breathing", "Slow Breathing", { { { nullptr, 0.0f }, { nullptr, 0.0f }, { nullptr, 0.0f } } } },
} };

/** A programme-like input from a seed: a slow swell through the knee, a hard onset, a loud
    decaying hit, a held chord and a fade back through the knee, with the channels unequal so the
    linked detector matters. Noise from the seed by integer arithmetic, and plain sines, so it is
    the same on every machine and build. */
juce::AudioBuffer<float> makeInput();

/** The input through a fresh processor at this setting, in blocks of kBlockSize, latency kept. */
juce::AudioBuffer<float> render (const Setting& setting, juce::AudioBuffer<float> input = makeInput());

/** The stored render of a setting in a version's folder. */
juce::File renderFile (const juce::File& versionFolder, const Setting& setting);

/** 32-bit float WAV, which keeps every sample as rendered. */
bool writeRender (const juce::File& file, const juce::AudioBuffer<float>& buffer);
juce::AudioBuffer<float> readRender (const juce::File& file, double& sampleRate);
} // namespace zuvo::test::compat::golden
