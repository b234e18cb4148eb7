// Runs the installed program itself: exit codes, the demo command, real signals, a disk that
// fills up under it, and its memory use on long files.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace
{
const juce::File renderProgram { ZUVO_RENDER_EXE };

struct Outcome
{
    bool exited = false; // by itself, rather than killed by a signal
    int exitCode = -1;
    juce::String output; // stdout and stderr together
    long peakRssKb = 0;
};

/** The program in a child process of its own, so that its peak memory and its file size limit
    are its own. A file size limit stands in for a full disk: with SIGXFSZ ignored, a write past
    it fails with EFBIG the way one on a full disk fails with ENOSPC. */
class RunningProgram
{
public:
    explicit RunningProgram (const juce::StringArray& arguments, rlim_t fileSizeLimit = RLIM_INFINITY)
    {
        std::vector<std::string> strings { renderProgram.getFullPathName().toStdString() };
        for (const auto& a : arguments)
            strings.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        int fds[2];
        if (pipe2 (fds, O_CLOEXEC) != 0)
            return;

        pid = fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls between fork and exec.
            dup2 (fds[1], STDOUT_FILENO);
            dup2 (fds[1], STDERR_FILENO);
            close (fds[0]);
            close (fds[1]);
            const rlimit limit { fileSizeLimit, fileSizeLimit };
            setrlimit (RLIMIT_FSIZE, &limit);
            signal (SIGXFSZ, SIG_IGN);
            execv (argv[0], argv.data());
            _exit (127);
        }

        close (fds[1]);
        outputPipe = fds[0];
    }

    ~RunningProgram()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            finish();
        }
    }

    bool started() const noexcept { return pid > 0; }
    bool stillRunning() const
    {
        siginfo_t info {};
        return pid > 0 && waitid (P_PID, static_cast<id_t> (pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
               && info.si_pid == 0;
    }

    void sendSignal (int signalNumber) const { ::kill (pid, signalNumber); }

    /** False if the program is still running after the given time. */
    bool endsWithin (std::chrono::milliseconds time) const
    {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (stillRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return ! stillRunning();
    }

    Outcome finish()
    {
        Outcome outcome;
        juce::MemoryOutputStream text;
        char chunk[4096];
        for (ssize_t n; (n = read (outputPipe, chunk, sizeof (chunk))) > 0;)
            text.write (chunk, static_cast<size_t> (n));
        close (outputPipe);
        outcome.output = text.toString();

        // wait4, not RUSAGE_CHILDREN: that one is the largest of all children so far.
        int status = 0;
        rusage usage {};
        if (wait4 (pid, &status, 0, &usage) == pid)
        {
            outcome.exited = WIFEXITED (status);
            outcome.exitCode = outcome.exited ? WEXITSTATUS (status) : -1;
            outcome.peakRssKb = usage.ru_maxrss;
        }
        pid = -1;
        return outcome;
    }

private:
    pid_t pid = -1;
    int outputPipe = -1;
};

Outcome runProgram (const juce::StringArray& arguments, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    RunningProgram program (arguments, fileSizeLimit);
    if (! program.started())
        return {};
    return program.finish();
}

/** A long input made cheaply: repeated bursts, written a chunk at a time. */
void writeLongInput (const juce::File& file, double seconds, double sampleRate)
{
    const auto bursts = zuvo::test::burstSignal (2, 9600);
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr) << "cannot write " << file.getFullPathName();
    stream.release();
    const auto total = static_cast<juce::int64> (seconds * sampleRate);
    for (juce::int64 done = 0; done < total; done += bursts.getNumSamples())
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (
            bursts, 0, static_cast<int> (std::min<juce::int64> (bursts.getNumSamples(), total - done))));
}

const juce::String earlierOutput = "an earlier render";
} // namespace

TEST (RenderProgram, ExitCodesTellSuccessFileErrorsAndUsageErrorsApart)
{
    zuvo::test::ScratchFolder scratch;
    const auto demo = scratch.file ("demo.wav").getFullPathName();
    const auto out = scratch.file ("out.flac").getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        int expectedCode;
        const char* outputMentions;
    };
    const Case cases[] = {
        { "help", { "--help" }, 0, "--attack" },
        { "demo", { "--make-demo", demo, "--seconds", "2" }, 0, "demo signal" },
        { "render the demo",
          { demo,
            out,
            "--input",
            "34",
            "--attack",
            juce::String (juce::CharPointer_UTF8 ("120 \xc2\xb5s")),
            "--ratio",
            "ALL",
            "--mix",
            "50" },
          0,
          "peak gain reduction" },
        { "missing input", { scratch.file ("missing.wav").getFullPathName(), out }, 1, "not found" },
        { "a damaged state",
          { "--load-state",
            ZUVO_SOURCE_DIR "/tests/fixtures/damaged/hang-cut-tag.state",
            "--save-state",
            scratch.file ("from-damaged.state").getFullPathName() },
          1,
          "not a saved state" },
        { "unknown option", { demo, out, "--loudness", "3" }, 2, "--loudness" },
        { "bad value", { demo, out, "--ratio", "7" }, 2, "not one of" },
        { "no files", {}, 2, "no input file" },
        { "demo rate out of range",
          { "--make-demo", scratch.file ("slow.wav").getFullPathName(), "--rate", "100" },
          2,
          "--rate" },
        { "rate without demo", { demo, out, "--rate", "96000" }, 2, "--make-demo" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = runProgram (c.arguments);
        EXPECT_EQ (outcome.exitCode, c.expectedCode) << "exit code; output: " << outcome.output;
        EXPECT_TRUE (outcome.output.contains (c.outputMentions)) << "output was: " << outcome.output;
    }

    const auto rendered = zuvo::test::readAudio (scratch.file ("out.flac"));
    EXPECT_EQ (rendered.buffer.getNumSamples(), 2 * 48000) << "the demo's length came through";
    EXPECT_EQ (rendered.buffer.getNumChannels(), 2) << "the demo is stereo";
    EXPECT_FALSE (scratch.file ("slow.wav").exists()) << "no demo at a refused rate";
    EXPECT_FALSE (scratch.file ("from-damaged.state").exists()) << "no state saved from a refused one";
}

// SIGINT or SIGTERM while writing: the program must stop, say so in its exit code, and leave
// the folder as it was, an earlier file under the output name included.
TEST (RenderProgram, ASignalStopsTheRunAndLeavesTheFolderAsItWas)
{
    zuvo::test::ScratchFolder inputs;
    const auto input = inputs.file ("long.wav");
    // Five minutes take seconds to render; the signal comes as soon as writing has begun.
    ASSERT_NO_FATAL_FAILURE (writeLongInput (input, 300.0, 48000.0));

    struct Case
    {
        const char* name;
        int signalNumber;
        bool demo;
    };
    const Case cases[] = {
        { "SIGTERM while rendering", SIGTERM, false },
        { "SIGINT while rendering", SIGINT, false },
        // An hour of demo signal takes far longer to write than this test waits.
        { "SIGTERM while writing the demo", SIGTERM, true },
        { "SIGINT while writing the demo", SIGINT, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        zuvo::test::ScratchFolder scratch;
        const auto target = scratch.file ("out.wav");
        target.replaceWithText (earlierOutput);
        const auto before = scratch.fileNames();

        RunningProgram program (c.demo
                                    ? juce::StringArray { "--make-demo", target.getFullPathName(), "--seconds", "3600" }
                                    : juce::StringArray { input.getFullPathName(), target.getFullPathName() });
        ASSERT_TRUE (program.started()) << "spawn";

        // Wait until the partial file exists, so the signal lands in the middle of writing.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (scratch.fileNames().size() == before.size() && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        EXPECT_GT (scratch.fileNames().size(), before.size()) << "the program started writing";
        ASSERT_TRUE (program.stillRunning()) << "finished before the signal could reach it";

        program.sendSignal (c.signalNumber);
        const auto outcome = program.finish();
        ASSERT_TRUE (outcome.exited) << "exited by itself rather than being killed by the signal";
        EXPECT_EQ (outcome.exitCode, 130) << "exit code for an interrupted run; output: " << outcome.output;
        EXPECT_TRUE (outcome.output.contains ("interrupted")) << "output was: " << outcome.output;
        EXPECT_EQ (target.loadFileAsString(), earlierOutput) << "the earlier file is untouched";
        EXPECT_EQ (scratch.fileNames(), before) << "left behind: " << scratch.fileNames().joinIntoString (", ");
    }
}

// A state is read and checked before anything is written, and nothing inside the readers looks
// at a flag: a signal then must end the program at once. The state file is a pipe that this
// test holds open, so the program is sure to be in the middle of loading it, and would stay
// there for good.
TEST (RenderProgram, ASignalWhileAStateLoadsEndsTheRunAtOnce)
{
    constexpr auto kPromptly = std::chrono::milliseconds (5000);
    juce::MemoryBlock wholeState;
    {
        zuvo::test::ScratchFolder scratch;
        const auto file = scratch.file ("whole.state");
        ASSERT_EQ (runProgram ({ "--mix", "40", "--save-state", file.getFullPathName() }).exitCode, 0) << "saving";
        ASSERT_TRUE (file.loadFileAsData (wholeState)) << "reading the saved state";
    }

    struct Case
    {
        const char* name;
        int signalNumber;
        size_t bytesSent; // of the state, before the signal
    };
    const Case cases[] = {
        { "SIGTERM before any of it arrived", SIGTERM, 0 },
        { "SIGINT with half of it read", SIGINT, wholeState.getSize() / 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        zuvo::test::ScratchFolder scratch;
        const auto pipePath = scratch.file ("slow.state").getFullPathName();
        ASSERT_EQ (mkfifo (pipePath.toRawUTF8(), 0600), 0) << "mkfifo";
        const auto before = scratch.fileNames();

        RunningProgram program (
            { "--load-state", pipePath, "--save-state", scratch.file ("out.state").getFullPathName() });
        ASSERT_TRUE (program.started()) << "spawn";

        // Opening the write end without waiting succeeds once the program has the pipe open to read.
        int writeEnd = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while ((writeEnd = open (pipePath.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && program.stillRunning()
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ASSERT_GE (writeEnd, 0) << "the program opened the state";
        ASSERT_EQ (write (writeEnd, wholeState.getData(), c.bytesSent), static_cast<ssize_t> (c.bytesSent))
            << "sending part of the state";
        ASSERT_TRUE (program.stillRunning()) << "waits for the rest of the state";

        program.sendSignal (c.signalNumber);
        const bool ended = program.endsWithin (kPromptly);
        close (writeEnd); // lets a program that ignored the signal finish

        EXPECT_TRUE (ended) << "still loading " << kPromptly.count() << " ms after the signal";
        const auto outcome = program.finish();
        ASSERT_TRUE (outcome.exited) << "exited by itself rather than being killed by the signal";
        EXPECT_EQ (outcome.exitCode, 130) << "exit code for an interrupted run; output: " << outcome.output;
        EXPECT_TRUE (outcome.output.contains ("interrupted")) << "output was: " << outcome.output;
        EXPECT_EQ (scratch.fileNames(), before) << "left behind: " << scratch.fileNames().joinIntoString (", ");
    }
}

// Every way of writing a file, each stopped at the start, in the middle and at its very last
// byte, which only the flush when the writer closes reaches. Each must fail, say so, and
// leave an earlier file under the output name as it was. The same run with exactly enough
// room must succeed, which shows the limit is what makes the others fail.
TEST (RenderProgram, AFullDiskFailsTheRunAndKeepsTheEarlierFile)
{
    zuvo::test::ScratchFolder inputs;
    const auto input = inputs.file ("in.wav");
    zuvo::test::writeFloatWav (input, zuvo::test::burstSignal (2, 48000), 48000.0);

    const auto in = input.getFullPathName();
    struct Case
    {
        const char* name;
        const char* outputName;
        juce::StringArray arguments; // OUT stands for the output's path
    };
    const Case cases[] = {
        { "render to WAV", "out.wav", { in, "OUT" } },
        { "render to float WAV", "out.wav", { in, "OUT", "--float" } },
        { "render to AIFF", "out.aiff", { in, "OUT" } },
        { "render to FLAC", "out.flac", { in, "OUT" } },
        { "demo", "demo.wav", { "--make-demo", "OUT", "--seconds", "1" } },
        { "saved state", "out.state", { "--mix", "40", "--save-state", "OUT" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        zuvo::test::ScratchFolder scratch;
        const auto target = scratch.file (c.outputName);
        auto arguments = c.arguments;
        arguments.set (arguments.indexOf ("OUT"), target.getFullPathName());

        const auto unlimited = runProgram (arguments);
        ASSERT_EQ (unlimited.exitCode, 0) << unlimited.output;
        const auto fullSize = static_cast<rlim_t> (target.getSize());
        ASSERT_GT (fullSize, 0u) << "a finished file";

        struct Limit
        {
            const char* name;
            rlim_t bytes;
            bool succeeds;
        };
        const Limit limits[] = {
            { "no room at all", 0, false },
            { "room for half", fullSize / 2, false },
            { "one byte short", fullSize - 1, false },
            { "just enough", fullSize, true },
        };

        for (const auto& limit : limits)
        {
            SCOPED_TRACE (limit.name);
            target.replaceWithText (earlierOutput);
            const auto before = scratch.fileNames();

            const auto outcome = runProgram (arguments, limit.bytes);
            ASSERT_TRUE (outcome.exited) << "exited by itself; output: " << outcome.output;

            if (limit.succeeds)
            {
                EXPECT_EQ (outcome.exitCode, 0) << outcome.output;
                EXPECT_EQ (static_cast<rlim_t> (target.getSize()), fullSize) << "the whole file in place";
            }
            else
            {
                EXPECT_EQ (outcome.exitCode, 1) << "exit code; output: " << outcome.output;
                EXPECT_TRUE (outcome.output.contains ("could not write the output"))
                    << "output was: " << outcome.output;
                EXPECT_EQ (target.loadFileAsString(), earlierOutput) << "the earlier file is untouched";
            }
            EXPECT_EQ (scratch.fileNames(), before) << "no temporary file left";
        }
    }
}

// The generator and the renderer work a block at a time, so a file eighteen times longer must
// not need more memory. Reading or writing whole files would take over a hundred megabytes here;
// holding on to something per block, a megabyte or more.
TEST (RenderProgram, MemoryStaysFlatHoweverLongTheFile)
{
    constexpr long kFlatWithinKb = 2048;
    constexpr double kRate = 96000.0;
    constexpr int kShortSeconds = 10;
    constexpr int kLongSeconds = 180;

    zuvo::test::ScratchFolder scratch;
    long peakKb[2][2] {}; // [short, long][generate, render]
    for (const int length : { 0, 1 })
    {
        const int seconds = length == 0 ? kShortSeconds : kLongSeconds;
        SCOPED_TRACE (juce::String (seconds) + " s");
        const auto demo = scratch.file ("demo" + juce::String (seconds) + ".wav");
        const auto rendered = scratch.file ("out" + juce::String (seconds) + ".wav");

        const auto generated = runProgram ({ "--make-demo",
                                             demo.getFullPathName(),
                                             "--seconds",
                                             juce::String (seconds),
                                             "--rate",
                                             juce::String (kRate),
                                             "-q" });
        ASSERT_EQ (generated.exitCode, 0) << generated.output;
        const auto processed = runProgram ({ demo.getFullPathName(), rendered.getFullPathName(), "-q" });
        ASSERT_EQ (processed.exitCode, 0) << processed.output;
        peakKb[length][0] = generated.peakRssKb;
        peakKb[length][1] = processed.peakRssKb;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (rendered));
        ASSERT_NE (reader, nullptr) << "the output reads back";
        EXPECT_EQ (reader->sampleRate, kRate) << "sample rate";
        EXPECT_EQ (reader->lengthInSamples, static_cast<juce::int64> (seconds * kRate)) << "the whole length rendered";
        demo.deleteFile();
        rendered.deleteFile();
    }

    const char* stage[] = { "generating", "rendering" };
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_GT (peakKb[0][s], 0) << stage[s] << ": peak memory measured";
        EXPECT_NEAR (peakKb[1][s], peakKb[0][s], kFlatWithinKb)
            << stage[s] << ": peak RSS in KB, " << kShortSeconds << " s against " << kLongSeconds << " s";
    }
}
