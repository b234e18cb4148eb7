// The LV2 instance held in this program, beside the framework's threads it starts: what a
// host's calls may meet on those threads.

#include "Lv2Instance.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST (Lv2Instance, IsFreedOnlyOnceTheFrameworksThreadHasFinishedWhatItWasDoing)
{
    // The framework's thread runs each processor's timers at moments of its own, and a host frees
    // an instance from a thread of its own whenever it likes: the free must wait for that thread,
    // or a timer runs inside a processor that is half gone. A long message stands in for the
    // timer, whose few microseconds are too brief to meet on purpose. Another instance keeps the
    // thread alive, as a host's other plug-ins do.
    constexpr double kRate = 48000.0;
    auto other = zuvo::lv2::Instance::create (2, kRate, nullptr);
    auto instance = zuvo::lv2::Instance::create (2, kRate, nullptr);
    ASSERT_NE (other, nullptr);
    ASSERT_NE (instance, nullptr);

    std::atomic<bool> started { false }, finished { false };
    juce::MessageManager::callAsync (
        [&]
        {
            started = true;
            std::this_thread::sleep_for (300ms);
            finished = true;
        });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (! started && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (1ms);
    ASSERT_TRUE (started.load()) << "the framework's thread never ran the message";

    instance.reset();
    EXPECT_TRUE (finished.load()) << "freed while the framework's thread was still at work";

    other.reset();
}
