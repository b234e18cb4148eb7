#include "AudioFiles.h"

namespace zuvorender
{
juce::Result chooseOutputFormat (juce::AudioFormatManager& formats, const juce::File& output, bool floatSamples, OutputFormat& result)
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
    const auto name = extension == ".wav" ? "WAV" : extension == ".flac" ? "FLAC"
                                                                         : "AIFF";
    result.description = floatSamples ? juce::String ("32-bit float WAV") : juce::String ("24-bit ") + name;
    return juce::Result::ok();
}

juce::Result openInput (juce::AudioFormatManager& formats, const juce::File& input, std::unique_ptr<juce::AudioFormatReader>& reader)
{
    if (! input.existsAsFile())
        return juce::Result::fail ("input file not found: " + input.getFullPathName());

    reader.reset (formats.createReaderFor (input));
    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + input.getFullPathName() + ": not a WAV, AIFF, FLAC or Ogg file, or damaged");

    if (reader->numChannels != 1 && reader->numChannels != 2)
        return juce::Result::fail (input.getFileName() + " has " + juce::String (reader->numChannels)
                                   + " channels; only mono and stereo files can be processed");

    if (reader->sampleRate <= 0.0)
        return juce::Result::fail (input.getFileName() + " has no valid sample rate");

    return juce::Result::ok();
}

PendingOutputFile::PendingOutputFile (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

PendingOutputFile::~PendingOutputFile()
{
    writer.reset();
    temporary.deleteTemporaryFile();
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

juce::Result PendingOutputFile::openAudioWriter (const OutputFormat& format, double sampleRate, int numChannels)
{
    const auto folder = checkDirectory();
    if (folder.failed())
        return folder;

    auto stream = temporary.getFile().createOutputStream();
    if (stream == nullptr || stream->failedToOpen())
        return juce::Result::fail ("cannot write into " + target.getParentDirectory().getFullPathName());

    writer.reset (format.format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), format.bitsPerSample, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + format.description + " at " + juce::String (sampleRate) + " Hz with "
                                   + juce::String (numChannels) + " channels");

    stream.release(); // the writer owns it now
    return juce::Result::ok();
}

juce::Result PendingOutputFile::writeBytes (const juce::MemoryBlock& data)
{
    const auto folder = checkDirectory();
    if (folder.failed())
        return folder;

    if (! temporary.getFile().replaceWithData (data.getData(), data.getSize()))
        return juce::Result::fail ("cannot write into " + target.getParentDirectory().getFullPathName());

    return juce::Result::ok();
}

juce::Result PendingOutputFile::commit()
{
    writer.reset();

    if (! temporary.getFile().existsAsFile())
        return juce::Result::fail ("nothing was written for " + target.getFullPathName());

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the finished file to " + target.getFullPathName());

    return juce::Result::ok();
}
} // namespace zuvorender
