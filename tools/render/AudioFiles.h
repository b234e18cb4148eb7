#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace zuvo::render
{
/** The file format and sample size a rendered file is written with. */
struct OutputFormat
{
    juce::AudioFormat* format = nullptr;
    int bitsPerSample = 24;
    juce::String description; // "24-bit WAV"
};

/** Picks the format from the output's extension: .wav (24-bit, or 32-bit float when asked),
    .aif/.aiff and .flac (24-bit). */
juce::Result chooseOutputFormat (juce::AudioFormatManager& formats,
                                 const juce::File& output,
                                 bool floatSamples,
                                 OutputFormat& result);

/** A reader for a mono or stereo audio file; fails with a message naming the file. A file that
    holds no audio, or whose header promises more audio than the file holds, is refused too. */
juce::Result openInput (juce::AudioFormatManager& formats,
                        const juce::File& input,
                        std::unique_ptr<juce::AudioFormatReader>& reader);

/** True while a PendingOutputFile exists, so that a stop request must be left to the loop
    writing it, which removes what it has written. Safe to call from a signal handler. */
bool writingOutput() noexcept;

/** An output written under a hidden name beside its target and renamed onto the target only
    by commit(), so that an interrupted or failed render never leaves a file that looks done.
    Anything not committed is removed when this object goes. */
class PendingOutputFile
{
public:
    explicit PendingOutputFile (const juce::File& target);
    ~PendingOutputFile();

    juce::Result openAudioWriter (const OutputFormat& format, double sampleRate, int numChannels);
    juce::AudioFormatWriter& getWriter() { return *writer; }

    juce::Result writeBytes (const juce::MemoryBlock& data);

    /** Fails, with a message naming the target, once any write, seek or flush into the
        file has failed, even one the audio writer did not report. */
    juce::Result getWriteError() const;

    /** Closes the writer (which finishes the file's header), makes sure every byte reached
        the disk, and only then moves the file into place. */
    juce::Result commit();

    const juce::File& getTarget() const noexcept { return target; }

    /** What the file's stream reports back; it outlives the stream, which the writer deletes. */
    struct WriteState
    {
        juce::Result result = juce::Result::ok();
        bool syncWhenClosed = false;
    };

private:
    juce::Result checkDirectory() const;
    juce::Result openStream (std::unique_ptr<juce::OutputStream>& stream);

    juce::File target;
    juce::TemporaryFile temporary;
    WriteState state;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    JUCE_DECLARE_NON_COPYABLE (PendingOutputFile)
};
} // namespace zuvo::render
