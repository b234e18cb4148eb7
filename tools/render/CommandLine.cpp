#include "CommandLine.h"

#include "AudioFiles.h"
#include "DemoSignal.h"
#include "ParameterText.h"
#include "RenderLoop.h"
#include "ReportText.h"
#include "StateFormat.h"

#include <algorithm>

namespace zuvo::render
{
juce::Result writeDemoFile (const juce::File& file, const DemoRequest& request, const std::atomic<bool>* cancel)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    OutputFormat format;
    const auto chosen = chooseOutputFormat (formats, file, request.floatSamples, format);
    if (chosen.failed())
        return chosen;

    const DemoSignal demo (request.sampleRate);
    PendingOutputFile pending (file);
    const auto opened = pending.openAudioWriter (format, demo.getSampleRate(), DemoSignal::numChannels);
    if (opened.failed())
        return opened;

    const auto total = static_cast<juce::int64> (std::llround (request.seconds * demo.getSampleRate()));
    constexpr int chunk = 4096;
    juce::AudioBuffer<float> buffer (DemoSignal::numChannels, chunk);

    for (juce::int64 position = 0; position < total; position += chunk)
    {
        if (cancel != nullptr && cancel->load())
            return juce::Result::fail ("interrupted");

        const auto n = static_cast<int> (std::min<juce::int64> (chunk, total - position));
        demo.render (buffer, position, n);
        if (! pending.getWriter().writeFromAudioSampleBuffer (buffer, 0, n))
        {
            const auto writeError = pending.getWriteError();
            return writeError.failed()
                       ? writeError
                       : juce::Result::fail ("writing " + file.getFullPathName() + " failed (disk full?)");
        }
    }

    return pending.commit();
}

juce::Result loadStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return juce::Result::fail ("cannot read the state file " + file.getFullPathName());

    // The processor ignores a bad block without a word; here that would render with settings
    // the user did not ask for, so the block is checked first, by the processor's own reader.
    auto* ours = dynamic_cast<ZuvoCompAudioProcessor*> (&processor);
    const auto rootType = ours != nullptr ? ours->apvts.state.getType() : juce::Identifier ("ZUVOCOMP");
    if (! zuvo::engine::state::readTree (data.getData(), static_cast<int> (data.getSize()), rootType).isValid())
        return juce::Result::fail (file.getFullPathName() + " is not a saved state of this plug-in");

    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    return juce::Result::ok();
}

juce::Result saveStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);

    PendingOutputFile pending (file);
    const auto written = pending.writeBytes (data);
    if (written.failed())
        return written;

    return pending.commit();
}

juce::Result applySettings (const RenderJob& job, juce::AudioProcessor& processor, bool& usageError)
{
    usageError = false;

    if (job.loadState != juce::File())
    {
        const auto loaded = loadStateFile (processor, job.loadState);
        if (loaded.failed())
            return loaded;
    }

    // The preset's own state block, loaded as a host loads a preset file.
    if (job.preset != nullptr)
    {
        const auto block = zuvo::engine::factoryPresetState (*job.preset);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    for (const auto& [id, text] : job.parameters)
    {
        const auto set = setParameterFromText (processor, id, text);
        if (set.failed())
        {
            usageError = true;
            return set;
        }
    }

    return juce::Result::ok();
}

namespace
{
int fail (Terminal& terminal, const juce::String& message, int code)
{
    terminal.err << "zuvo-render: " << message.toStdString() << std::endl;
    return code;
}

int render (const RenderJob& job,
            ZuvoCompAudioProcessor& processor,
            Terminal& terminal,
            const std::atomic<bool>* cancel)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    OutputFormat format;
    const auto chosen = chooseOutputFormat (formats, job.output, job.floatOutput, format);
    if (chosen.failed())
        return fail (terminal, chosen.getErrorMessage(), exitUsage);

    std::unique_ptr<juce::AudioFormatReader> reader;
    const auto opened = openInput (formats, job.input, reader);
    if (opened.failed())
        return fail (terminal, opened.getErrorMessage(), exitFailure);

    PendingOutputFile pending (job.output);
    const auto writerOpened =
        pending.openAudioWriter (format, reader->sampleRate, static_cast<int> (reader->numChannels));
    if (writerOpened.failed())
        return fail (terminal, writerOpened.getErrorMessage(), exitFailure);

    const bool showProgress = job.progress == RenderJob::Progress::always
                              || (job.progress == RenderJob::Progress::whenTerminal && terminal.errIsTerminal);
    ProgressCallback progress;
    if (showProgress)
        progress = [&terminal] (double fraction)
        { terminal.err << "\r" << progressLine (fraction).toStdString() << std::flush; };

    RenderOptions options;
    options.blockSize = job.blockSize;
    options.keepLatency = job.keepLatency;

    RenderResult result;
    const auto rendered = renderStream (processor, *reader, pending.getWriter(), options, result, cancel, progress);
    if (showProgress)
        terminal.err << std::endl;

    if (result.cancelled)
        return fail (terminal, "interrupted; nothing written to " + job.output.getFullPathName(), exitInterrupted);
    if (rendered.failed())
    {
        const auto writeError = pending.getWriteError();
        if (writeError.failed())
            return fail (terminal, writeError.getErrorMessage(), exitFailure);
        return fail (
            terminal, rendered.getErrorMessage() + "; nothing written to " + job.output.getFullPathName(), exitFailure);
    }

    const auto committed = pending.commit();
    if (committed.failed())
        return fail (terminal, committed.getErrorMessage(), exitFailure);

    if (! job.quiet)
    {
        SummaryInfo info {
            job.input.getFileName(), job.output.getFileName(), format.description, describeSettings (processor)
        };
        terminal.out << summaryText (info, result).toStdString() << std::flush;
    }

    return exitOk;
}
} // namespace

int runCommandLine (const std::vector<std::string>& args, Terminal terminal, const std::atomic<bool>* cancel)
{
    ZuvoCompAudioProcessor processor;

    const auto parsed = parseCommandLine (args, processor);
    if (parsed.kind == ParseOutcome::Kind::finished)
    {
        terminal.out << parsed.message.toStdString() << std::flush;
        return exitOk;
    }
    if (parsed.kind == ParseOutcome::Kind::error)
        return fail (terminal, parsed.message, exitUsage);

    const auto& job = parsed.job;

    if (job.demoOutput != juce::File())
    {
        const auto written =
            writeDemoFile (job.demoOutput, { job.demoSeconds, job.demoSampleRate, job.floatOutput }, cancel);
        if (written.failed())
            return fail (terminal,
                         written.getErrorMessage(),
                         cancel != nullptr && cancel->load() ? exitInterrupted : exitFailure);

        if (! job.quiet)
            terminal.out << "wrote " << juce::String (job.demoSeconds, 1).toStdString() << " s of demo signal at "
                         << juce::String (job.demoSampleRate, 0).toStdString() << " Hz to "
                         << job.demoOutput.getFullPathName().toStdString() << std::endl;
        return exitOk;
    }

    bool usageError = false;
    const auto applied = applySettings (job, processor, usageError);
    if (applied.failed())
        return fail (terminal, applied.getErrorMessage(), usageError ? exitUsage : exitFailure);

    if (job.saveState != juce::File())
    {
        const auto saved = saveStateFile (processor, job.saveState);
        if (saved.failed())
            return fail (terminal, saved.getErrorMessage(), exitFailure);
    }

    if (job.input == juce::File())
        return exitOk;

    return render (job, processor, terminal, cancel);
}
} // namespace zuvo::render
