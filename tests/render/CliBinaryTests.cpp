// Runs the installed program itself: exit codes, the demo command, and a real signal.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
const juce::File renderProgram { ZUVO_RENDER_EXE };

struct Outcome
{
    int exitCode = -1;
    juce::String output;
};

Outcome runProgram (const juce::StringArray& arguments)
{
    juce::StringArray command { renderProgram.getFullPathName() };
    command.addArray (arguments);

    juce::ChildProcess child;
    Outcome outcome;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return outcome;

    outcome.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish (60000))
        outcome.exitCode = static_cast<int> (child.getExitCode());
    return outcome;
}
} // namespace

TEST (RenderProgram, ExitCodesTellSuccessFileErrorsAndUsageErrorsApart)
{
    rendertest::ScratchFolder scratch;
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
        { "render the demo", { demo, out, "--input", "34", "--attack", juce::String (juce::CharPointer_UTF8 ("120 \xc2\xb5s")), "--ratio", "ALL", "--mix", "50" }, 0, "peak gain reduction" },
        { "missing input", { scratch.file ("missing.wav").getFullPathName(), out }, 1, "not found" },
        { "unknown option", { demo, out, "--loudness", "3" }, 2, "--loudness" },
        { "bad value", { demo, out, "--ratio", "7" }, 2, "not one of" },
        { "no files", {}, 2, "no input file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = runProgram (c.arguments);
        EXPECT_EQ (outcome.exitCode, c.expectedCode) << "exit code; output: " << outcome.output;
        EXPECT_TRUE (outcome.output.contains (c.outputMentions)) << "output was: " << outcome.output;
    }

    const auto rendered = rendertest::readAudio (scratch.file ("out.flac"));
    EXPECT_EQ (rendered.buffer.getNumSamples(), 2 * 48000) << "the demo's length came through";
    EXPECT_EQ (rendered.buffer.getNumChannels(), 2) << "the demo is stereo";
}

// SIGTERM while writing: the program must stop, say so in its exit code, and leave the
// folder as it was.
TEST (RenderProgram, ASignalStopsTheRunAndRemovesThePartialFile)
{
    rendertest::ScratchFolder scratch;
    const auto target = scratch.file ("long.wav");
    const std::string program = renderProgram.getFullPathName().toStdString();
    const std::string targetPath = target.getFullPathName().toStdString();
    // An hour of demo signal takes far longer to write than this test waits.
    std::vector<std::string> arguments { program, "--make-demo", targetPath, "--seconds", "3600" };
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0) << "spawn";

    // Wait until the partial file exists, so the signal lands in the middle of writing.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (scratch.fileNames().isEmpty() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_FALSE (scratch.fileNames().isEmpty()) << "the program started writing";
    EXPECT_FALSE (target.exists()) << "nothing under the real name while writing";

    ::kill (pid, SIGTERM);
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    ASSERT_TRUE (WIFEXITED (status)) << "exited by itself rather than being killed by the signal";
    EXPECT_EQ (WEXITSTATUS (status), 130) << "exit code for an interrupted run";
    EXPECT_TRUE (scratch.fileNames().isEmpty()) << "left behind: " << scratch.fileNames().joinIntoString (", ");
}
