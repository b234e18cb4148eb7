#pragma once

#include "RenderJob.h"

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

namespace zuvo::render
{
enum ExitCode
{
    exitOk = 0,
    exitFailure = 1, // a file could not be read or written, or processing failed
    exitUsage = 2, // the command line or a parameter value is wrong
    exitInterrupted = 130 // stopped by a signal; nothing written
};

struct Terminal
{
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
};

/** The whole program minus process set-up: parses, renders, reports. Returns the exit code. */
int runCommandLine (const std::vector<std::string>& args, Terminal terminal, const std::atomic<bool>* cancel = nullptr);

struct DemoRequest
{
    double seconds = 8.0;
    double sampleRate = 48000.0;
    bool floatSamples = false;
};

/** Writes the demo signal a chunk at a time; the format follows the file's extension. */
juce::Result writeDemoFile (const juce::File& file,
                            const DemoRequest& request,
                            const std::atomic<bool>* cancel = nullptr);

/** Loads a state block written by --save-state; fails on a file that is not one. */
juce::Result loadStateFile (juce::AudioProcessor& processor, const juce::File& file);

/** Writes the processor's state block, replacing the file only when complete. */
juce::Result saveStateFile (juce::AudioProcessor& processor, const juce::File& file);

/** Applies a job's state file or factory preset, then its parameter texts, to a processor. The result's message
    starts with the failing option. */
juce::Result applySettings (const RenderJob& job, juce::AudioProcessor& processor, bool& usageError);
} // namespace zuvo::render
