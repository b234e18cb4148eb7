#pragma once

#include "FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <utility>
#include <vector>

namespace zuvo::render
{
/** Everything one run of the renderer was asked to do. */
struct RenderJob
{
    juce::File input;
    juce::File output;
    int blockSize = 512;
    bool keepLatency = false;
    bool floatOutput = false;
    juce::File loadState;
    const zuvo::engine::FactoryPreset* preset = nullptr; // a factory preset to start from instead
    juce::File saveState;

    /** Parameter ID and typed text, in the order they are to be applied. */
    std::vector<std::pair<juce::String, juce::String>> parameters;

    enum class Progress
    {
        whenTerminal,
        always,
        never
    };
    Progress progress = Progress::whenTerminal;
    bool quiet = false;

    juce::File demoOutput;
    double demoSeconds = 8.0;
    double demoSampleRate = 48000.0;
};

struct ParseOutcome
{
    enum class Kind
    {
        run, // job is ready
        finished, // help, the version or the preset list was asked for; message holds it
        error // message says what is wrong
    };
    Kind kind = Kind::error;
    RenderJob job;
    juce::String message;
};

/** Reads the command line (without the program name). The processor supplies the parameters
    that become options, one per ID. Relative paths are taken from the current directory. */
ParseOutcome parseCommandLine (const std::vector<std::string>& args, const juce::AudioProcessor& processor);
} // namespace zuvo::render
