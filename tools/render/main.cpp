#include "AudioFiles.h"
#include "CommandLine.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
std::atomic<bool> stopRequested { false };

// With a file half-written, only sets the flag: the writing loop sees it between blocks and
// removes the file. Otherwise nothing of the run is on disk and the program ends here, whatever
// it is in the middle of: reading a state, for one, never looks at the flag.
extern "C" void requestStop (int)
{
    if (zuvo::render::writingOutput())
    {
        stopRequested.store (true);
        return;
    }

    constexpr char message[] = "zuvo-render: interrupted\n";
    [[maybe_unused]] const auto written = write (STDERR_FILENO, message, sizeof (message) - 1);
    _exit (zuvo::render::exitInterrupted);
}

void installSignalHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    // The handler only sets a flag, so a write it lands in should carry on, not fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}
} // namespace

int main (int argc, char** argv)
{
    static_assert (std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
    installSignalHandlers();

    juce::ScopedJuceInitialiser_GUI framework;
    const std::vector<std::string> args (argv + 1, argv + argc);
    return zuvo::render::runCommandLine (args, { std::cout, std::cerr, isatty (STDERR_FILENO) == 1 }, &stopRequested);
}
