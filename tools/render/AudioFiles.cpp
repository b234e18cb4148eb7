#include "AudioFiles.h"

#include <atomic>
#include <cstring>

namespace zuvo::render
{
namespace
{
juce::AudioFormat* formatNamed (juce::AudioFormatManager& formats, const juce::String& name)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == name)
            return formats.getKnownFormat (i);
    return nullptr;
}

// The readers fill whatever the file lacks with silence, so a copy cut short, or a header
// left promising gigabytes by a recorder that died, would render without a word. For the
// uncompressed formats the sample data sits at known offsets, so mapping the last frame
// shows whether it is really there.
juce::Result checkSampleData (juce::AudioFormatManager& formats,
                              const juce::File& input,
                              const juce::AudioFormatReader& reader)
{
    auto* format = formatNamed (formats, reader.getFormatName());
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (
        format != nullptr ? format->createMemoryMappedReader (input) : nullptr);
    if (mapped == nullptr)
        return juce::Result::ok();

    const auto bits = reader.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return juce::Result::fail (input.getFileName() + " has " + juce::String (bits)
                                   + "-bit samples, which cannot be read (damaged header?)");

    const juce::MemoryMappedFile probe (input, juce::Range<juce::int64> (0, 1), juce::MemoryMappedFile::readOnly);
    if (probe.getData() == nullptr)
        return juce::Result::ok(); // a file system that cannot map files; nothing to tell by

    const auto length = mapped->lengthInSamples;
    if (! mapped->mapSectionOfFile ({ length - 1, length }) || mapped->getMappedSection().getEnd() != length)
        return juce::Result::fail (input.getFileName()
                                   + " is cut short: its header promises more audio than the file holds");

    return juce::Result::ok();
}

// Writes through to the file, checking every write, seek and flush, and keeps the first
// failure in the state it was given. The framework's own file stream drops the result of
// the flush it does when it closes, and the audio writers close it after rewriting the
// header, so a file whose last bytes never reached the disk would otherwise look finished.
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& file, PendingOutputFile::WriteState& stateToUse)
        : state (stateToUse),
          inner (file, 0) // unbuffered underneath: every write's result is seen
    {
        if (inner.failedToOpen())
            fail (inner.getStatus());
    }

    ~CheckedFileStream() override
    {
        flushBuffer();

        // Before the file is renamed into place its data must be on the disk, not only in
        // the cache, where a failure would come too late to be reported.
        if (state.syncWhenClosed && state.result.wasOk())
        {
            inner.flush();
            if (inner.getStatus().failed())
                fail (inner.getStatus());
        }
    }

    bool openedOk() const noexcept { return inner.openedOk(); }

    void flush() override { flushBuffer(); }

    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (! flushBuffer())
            return false;

        if (! inner.setPosition (newPosition))
            return fail (juce::Result::fail ("cannot seek in the file"));

        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t numBytes) override
    {
        if (state.result.failed())
            return false;

        if (buffered + numBytes > bufferSize && ! flushBuffer())
            return false;

        position += static_cast<juce::int64> (numBytes);

        if (numBytes >= bufferSize)
            return writeThrough (static_cast<const char*> (data), numBytes);

        std::memcpy (buffer + buffered, data, numBytes);
        buffered += numBytes;
        return true;
    }

private:
    bool fail (const juce::Result& reason)
    {
        if (state.result.wasOk())
            state.result = reason;
        return false;
    }

    bool flushBuffer()
    {
        const auto size = buffered;
        buffered = 0;
        return size == 0 || writeThrough (buffer, size);
    }

    bool writeThrough (const char* data, size_t numBytes)
    {
        if (state.result.failed())
            return false;

        // A write that stops short moves the file on by what went through; trying the rest
        // brings out the reason (no space, file too large).
        while (numBytes > 0)
        {
            const auto before = inner.getPosition();
            if (inner.write (data, numBytes))
                return true;

            const auto done = static_cast<size_t> (juce::jmax<juce::int64> (0, inner.getPosition() - before));
            if (done == 0)
                return fail (inner.getStatus().failed() ? inner.getStatus() : juce::Result::fail ("no space left"));

            data += done;
            numBytes -= done;
        }
        return true;
    }

    static constexpr size_t bufferSize = 1 << 16;

    PendingOutputFile::WriteState& state;
    juce::FileOutputStream inner;
    juce::HeapBlock<char> buffer { bufferSize };
    size_t buffered = 0;
    juce::int64 position = 0;
};
} // namespace

juce::Result chooseOutputFormat (juce::AudioFormatManager& formats,
                                 const juce::File& output,
                                 bool floatSamples,
                                 OutputFormat& result)
{
    const auto extension = output.getFileExtension().toLowerCase();
    auto* format = formats.findFormatForFileExtension (extension);

    const bool known = extension == ".wav" || extension == ".aif" || extension == ".aiff" || extension == ".flac";
    if (format == nullptr || ! known)
        return juce::Result::fail ("cannot tell the output format from \"" + output.getFileName()
                                   + "\": use a .wav, .aiff or .flac name");

    if (floatSamples && extension != ".wav")
        return juce::Result::fail ("32-bit float output needs a .wav file");

    result.format = format;
    result.bitsPerSample = floatSamples ? 32 : 24;
    const auto name = extension == ".wav" ? "WAV" : extension == ".flac" ? "FLAC" : "AIFF";
    result.description = floatSamples ? juce::String ("32-bit float WAV") : juce::String ("24-bit ") + name;
    return juce::Result::ok();
}

juce::Result openInput (juce::AudioFormatManager& formats,
                        const juce::File& input,
                        std::unique_ptr<juce::AudioFormatReader>& reader)
{
    if (input.isDirectory())
        return juce::Result::fail ("input is a folder, not an audio file: " + input.getFullPathName());

    if (! input.existsAsFile())
        return juce::Result::fail ("input file not found: " + input.getFullPathName());

    reader.reset (formats.createReaderFor (input));
    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + input.getFullPathName()
                                   + ": not a WAV, AIFF, FLAC or Ogg file, or damaged");

    if (reader->numChannels != 1 && reader->numChannels != 2)
        return juce::Result::fail (input.getFileName() + " has " + juce::String (reader->numChannels)
                                   + " channels; only mono and stereo files can be processed");

    if (reader->sampleRate <= 0.0)
        return juce::Result::fail (input.getFileName() + " has no valid sample rate");

    // A header damaged badly enough to lose the audio chunk reads as an empty file.
    if (reader->lengthInSamples <= 0)
        return juce::Result::fail (input.getFileName() + " holds no audio (empty or damaged)");

    return checkSampleData (formats, input, *reader);
}

namespace
{
std::atomic<int> pendingOutputs { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "read by the signal handler");
} // namespace

bool writingOutput() noexcept
{
    return pendingOutputs.load() > 0;
}

// Counted before the file can exist and until it is gone.
PendingOutputFile::PendingOutputFile (const juce::File& targetFile)
    : target (targetFile),
      temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
    ++pendingOutputs;
}

PendingOutputFile::~PendingOutputFile()
{
    writer.reset();
    temporary.deleteTemporaryFile();
    --pendingOutputs;
}

juce::Result PendingOutputFile::checkDirectory() const
{
    const auto directory = target.getParentDirectory();
    if (! directory.isDirectory())
        return juce::Result::fail ("output folder does not exist: " + directory.getFullPathName());

    if (target.isDirectory())
        return juce::Result::fail ("output is a folder: " + target.getFullPathName());

    return juce::Result::ok();
}

juce::Result PendingOutputFile::openStream (std::unique_ptr<juce::OutputStream>& stream)
{
    const auto folder = checkDirectory();
    if (folder.failed())
        return folder;

    auto file = std::make_unique<CheckedFileStream> (temporary.getFile(), state);
    if (! file->openedOk())
        return juce::Result::fail ("cannot write into " + target.getParentDirectory().getFullPathName() + " ("
                                   + state.result.getErrorMessage() + ")");

    stream = std::move (file);
    return juce::Result::ok();
}

juce::Result PendingOutputFile::openAudioWriter (const OutputFormat& format, double sampleRate, int numChannels)
{
    std::unique_ptr<juce::OutputStream> stream;
    const auto opened = openStream (stream);
    if (opened.failed())
        return opened;

    writer.reset (format.format->createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (numChannels), format.bitsPerSample, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + format.description + " at " + juce::String (sampleRate)
                                   + " Hz with " + juce::String (numChannels) + " channels");

    stream.release(); // the writer owns it now
    return getWriteError();
}

juce::Result PendingOutputFile::writeBytes (const juce::MemoryBlock& data)
{
    std::unique_ptr<juce::OutputStream> stream;
    const auto opened = openStream (stream);
    if (opened.failed())
        return opened;

    state.syncWhenClosed = true;
    stream->write (data.getData(), data.getSize());
    stream.reset();
    return getWriteError();
}

juce::Result PendingOutputFile::getWriteError() const
{
    if (state.result.wasOk())
        return state.result;

    return juce::Result::fail ("could not write the output (" + state.result.getErrorMessage()
                               + "); nothing written to " + target.getFullPathName());
}

juce::Result PendingOutputFile::commit()
{
    state.syncWhenClosed = true;
    writer.reset();

    const auto written = getWriteError();
    if (written.failed())
        return written;

    if (! temporary.getFile().existsAsFile())
        return juce::Result::fail ("nothing was written for " + target.getFullPathName());

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the finished file to " + target.getFullPathName());

    return juce::Result::ok();
}
} // namespace zuvo::render
