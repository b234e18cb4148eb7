// How long destroying an update checker takes while its server stalls: the editor's close
// waits exactly this long on the host's message thread.

#include "LoopbackServer.h"
#include "UpdateChecker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>

namespace
{
void closeDuringStalledCheck (benchmark::State& state)
{
    const auto stall = zuvo::test::kStalls[state.range (0)];
    state.SetLabel (zuvo::test::describe (stall));
    zuvo::test::StalledServer server (stall);

    double worstMs = 0.0;
    int stillWaiting = 0;

    for (auto _ : state)
    {
        auto checker = std::make_unique<UpdateChecker> (
            server.origin(), UpdateChecker::transferTimeoutMs, UpdateChecker::Schemes::plainHttpForTests);
        checker->currentVersion = "1.0.0";
        checker->startThread (juce::Thread::Priority::background);
        juce::Thread::sleep (300); // until the request waits on the server
        stillWaiting += checker->isThreadRunning() ? 1 : 0;

        const auto start = std::chrono::steady_clock::now();
        checker.reset();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        state.SetIterationTime (elapsed.count());
        worstMs = std::max (worstMs, elapsed.count() * 1000.0);
    }

    state.counters["worst_ms"] = worstMs;
    state.counters["waiting_at_close"] = stillWaiting; // iterations the check was still running
}
} // namespace

BENCHMARK (closeDuringStalledCheck)
    ->DenseRange (0, static_cast<int> (std::size (zuvo::test::kStalls)) - 1)
    ->UseManualTime()
    ->Iterations (5)
    ->Unit (benchmark::kMillisecond);
