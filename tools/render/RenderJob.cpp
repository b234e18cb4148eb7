#include "RenderJob.h"

#include "ParameterText.h"
#include "ZuvoVersion.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace zuvo::render
{
namespace
{
juce::File fileFromArgument (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

std::vector<const juce::RangedAudioParameter*> rangedParameters (const juce::AudioProcessor& processor)
{
    std::vector<const juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p))
            result.push_back (ranged);
    return result;
}

juce::String presetList()
{
    juce::String list;
    for (const auto& preset : zuvo::engine::kFactoryPresets)
        list << juce::String (preset.name).paddedRight (' ', 20) << "  " << preset.description << "\n";
    return list;
}
} // namespace

ParseOutcome parseCommandLine (const std::vector<std::string>& args, const juce::AudioProcessor& processor)
{
    ParseOutcome outcome;
    auto& job = outcome.job;

    CLI::App app { "Renders audio files through the ZUVO COMP DRAV limiting amplifier.", "zuvo-render" };
    app.get_formatter()->column_width (34);
    app.footer (
        "Parameter values are read like the plug-in reads typed values: --attack \"120 us\", --ratio ALL, --mix 50, --trim off.\n"
        "Output format follows the output's extension: .wav (24-bit, or 32-bit float with --float), .aiff, .flac.\n"
        "Exit status: 0 done, 1 file or processing error, 2 bad command line, 130 interrupted.");

    std::string inputPath, outputPath;
    app.add_option ("INPUT", inputPath, "Audio file to process (WAV, AIFF, FLAC; mono or stereo)");
    app.add_option ("OUTPUT", outputPath, "File to write; same sample rate and channels as the input");

    const auto parameters = rangedParameters (processor);
    std::vector<std::string> perIdTexts (parameters.size());
    std::vector<CLI::Option*> perIdOptions;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto id = parameters[i]->getParameterID().toStdString();
        perIdOptions.push_back (
            app.add_option ("--" + id, perIdTexts[i], describeParameterUsage (*parameters[i]).toStdString())
                ->option_text ("VALUE")
                ->group ("Parameters"));
    }

    std::vector<std::string> genericTexts;
    app.add_option ("--param", genericTexts, "Any parameter by its ID, as ID=VALUE (repeatable)")
        ->option_text ("ID=VALUE")
        ->group ("Parameters");

    app.add_option ("--block", job.blockSize, "Host block size in samples (default 512)")
        ->check (CLI::Range (1, 65536));
    app.add_flag ("--keep-latency", job.keepLatency, "Keep the 49-sample processing delay instead of removing it");
    app.add_flag ("--float", job.floatOutput, "Write 32-bit float WAV instead of 24-bit");

    std::string loadStatePath, saveStatePath, demoPath, presetName;
    auto* loadStateOption = app.add_option ("--load-state",
                                            loadStatePath,
                                            "Start from a saved plug-in state (options given here override it)")
                                ->option_text ("FILE");
    app.add_option ("--preset", presetName, "Start from a factory preset (options given here override it)")
        ->option_text ("NAME")
        ->excludes (loadStateOption);
    bool listPresets = false;
    app.add_flag ("--list-presets", listPresets, "List the factory presets and stop");
    app.set_version_flag ("--version", std::string ("zuvo-render ") + zuvo::version, "Show the version and stop");
    app.add_option (
           "--save-state", saveStatePath, "Save the plug-in state used for this render (works without audio files too)")
        ->option_text ("FILE");

    bool progress = false, noProgress = false;
    auto* progressFlag =
        app.add_flag ("--progress", progress, "Show the progress bar even when stderr is not a terminal");
    app.add_flag ("--no-progress", noProgress, "Never show the progress bar")->excludes (progressFlag);
    app.add_flag ("-q,--quiet", job.quiet, "No summary at the end");

    auto* demoOption =
        app.add_option ("--make-demo", demoPath, "Write a stereo demo signal (drums, bass, noise) to FILE and stop")
            ->option_text ("FILE")
            ->group ("Demo");
    app.add_option ("--seconds", job.demoSeconds, "Length of the demo signal (default 8)")
        ->check (CLI::Range (0.1, 3600.0))
        ->needs (demoOption)
        ->group ("Demo");
    app.add_option ("--rate", job.demoSampleRate, "Sample rate of the demo signal in Hz (default 48000)")
        ->check (CLI::Range (8000.0, 384000.0))
        ->needs (demoOption)
        ->group ("Demo");

    std::vector<const char*> argv { "zuvo-render" };
    for (const auto& a : args)
        argv.push_back (a.c_str());

    try
    {
        app.parse (static_cast<int> (argv.size()), argv.data());
    }
    catch (const CLI::CallForHelp&)
    {
        outcome.kind = ParseOutcome::Kind::finished;
        outcome.message = app.help();
        return outcome;
    }
    catch (const CLI::CallForVersion& e)
    {
        outcome.kind = ParseOutcome::Kind::finished;
        outcome.message = juce::String (e.what()) + "\n";
        return outcome;
    }
    catch (const CLI::ParseError& e)
    {
        outcome.message = juce::String (e.what()) + "\nRun with --help for the options.";
        return outcome;
    }

    if (listPresets)
    {
        outcome.kind = ParseOutcome::Kind::finished;
        outcome.message = presetList();
        return outcome;
    }

    if (! presetName.empty())
    {
        job.preset = zuvo::engine::findFactoryPreset (juce::String::fromUTF8 (presetName.c_str()));
        if (job.preset == nullptr)
        {
            outcome.message = "no factory preset is called \"" + juce::String::fromUTF8 (presetName.c_str())
                              + "\"; these are:\n" + presetList();
            return outcome;
        }
    }

    for (size_t i = 0; i < parameters.size(); ++i)
        if (perIdOptions[i]->count() > 0)
            job.parameters.emplace_back (parameters[i]->getParameterID(),
                                         juce::String::fromUTF8 (perIdTexts[i].c_str()));

    for (const auto& text : genericTexts)
    {
        const auto pair = juce::String::fromUTF8 (text.c_str());
        if (! pair.containsChar ('='))
        {
            outcome.message = "--param needs ID=VALUE, got \"" + pair + "\"";
            return outcome;
        }
        job.parameters.emplace_back (pair.upToFirstOccurrenceOf ("=", false, false).trim(),
                                     pair.fromFirstOccurrenceOf ("=", false, false));
    }

    for (size_t i = 0; i < job.parameters.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (job.parameters[i].first == job.parameters[j].first)
            {
                outcome.message = "parameter \"" + job.parameters[i].first + "\" is given more than once";
                return outcome;
            }

    job.progress = progress     ? RenderJob::Progress::always
                   : noProgress ? RenderJob::Progress::never
                                : RenderJob::Progress::whenTerminal;

    if (! loadStatePath.empty())
        job.loadState = fileFromArgument (loadStatePath);
    if (! saveStatePath.empty())
        job.saveState = fileFromArgument (saveStatePath);

    if (! demoPath.empty())
    {
        if (! inputPath.empty())
        {
            outcome.message = "--make-demo writes a file by itself; give no input or output files with it";
            return outcome;
        }
        job.demoOutput = fileFromArgument (demoPath);
        outcome.kind = ParseOutcome::Kind::run;
        return outcome;
    }

    if (inputPath.empty() && saveStatePath.empty())
    {
        outcome.message = "no input file given (zuvo-render INPUT OUTPUT [options]; --help for more)";
        return outcome;
    }

    if (! inputPath.empty() && outputPath.empty())
    {
        outcome.message = "no output file given (zuvo-render INPUT OUTPUT [options])";
        return outcome;
    }

    if (! inputPath.empty())
    {
        job.input = fileFromArgument (inputPath);
        job.output = fileFromArgument (outputPath);
    }

    outcome.kind = ParseOutcome::Kind::run;
    return outcome;
}
} // namespace zuvo::render
