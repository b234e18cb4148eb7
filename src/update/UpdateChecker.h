#pragma once

#include "UpdateResult.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>
#include <optional>

/** Fetches the published version document on its own thread and posts one result back to
    the message thread. The owner sets currentVersion and onResult only while it is idle. */
class UpdateChecker : public juce::Thread
{
public:
    using Result = zuvo::update::UpdateResult;

    /** The schemes a check may speak, to the server and to every redirect it follows. A build's
        server is https (the build setting refuses anything else), and nothing may lead the check
        off it; the tests' loopback servers speak plain http, so a test opts in to that. */
    enum class Schemes
    {
        httpsOnly,
        plainHttpForTests
    };

    /** The maker's server, fixed at build time; empty when the build names none, and then
        nothing is ever requested. Tests pass their own loopback origin. */
    static juce::String defaultOrigin();
    /** httpsOnly, unless a test's override opted in to plain http. */
    static Schemes defaultSchemes();

    /** Replaces the build-time origin for checkers made from now on (tests point the editor's
        checker at a loopback server, opting in to plain http, or give an empty text to act as a
        build without one); nullopt restores it, and https alone. Message thread only. */
    static void setDefaultOriginOverride (std::optional<juce::String> origin, Schemes schemes = Schemes::httpsOnly);

    /** totalLimitMs caps the whole check; tests shorten it to see a server that never
        finishes cut off without waiting the real limit out. */
    explicit UpdateChecker (juce::String serverOrigin = defaultOrigin(),
                            int totalLimitMs = transferTimeoutMs,
                            Schemes schemes = defaultSchemes());
    ~UpdateChecker() override;

    juce::String currentVersion;
    std::function<void (Result)> onResult;

    void run() override;

    static bool isNewer (const juce::String& published, const juce::String& running);

    /** False when there is no server to ask: such a checker is never started. */
    bool hasServer() const noexcept { return origin.isNotEmpty(); }

    juce::String getVersionDocumentUrl() const;
    juce::String getDownloadPageUrl() const;

    /** A longer answer is not a version document. */
    static constexpr int maxDocumentBytes = 1024 * 1024;
    static constexpr int connectionTimeoutMs = 4000;
    /** A transfer slower than 100 bytes a second for this long is treated as gone. */
    static constexpr int lowSpeedWindowMs = connectionTimeoutMs;
    /** The whole check, so that a server that trickles forever cannot keep it alive. Closing the
        window does not wait for it (the transfer is woken), so it need not fit the exit wait;
        it leaves an answer that starts after the slowest connect several low-speed windows. */
    static constexpr int transferTimeoutMs = 30000;
    static_assert (transferTimeoutMs >= connectionTimeoutMs + 4 * lowSpeedWindowMs,
                   "a slow connect must leave the answer time to arrive");
    static_assert (lowSpeedWindowMs % 1000 == 0, "the low-speed window is set in whole seconds");
    /** How long the destructor waits for the thread; the woken transfer ends far sooner. */
    static constexpr int exitTimeoutMs = 5500;

private:
    enum class ReadOutcome
    {
        complete,
        tooLong,
        broken,
        stopped
    };
    ReadOutcome fetch (juce::String& body);
    void wakeTransfer();

    /** Wakes a transfer waiting on the network as soon as the thread is asked to exit. */
    struct ExitWaker : juce::Thread::Listener
    {
        explicit ExitWaker (UpdateChecker& c)
            : checker (c)
        {
        }
        void exitSignalSent() override { checker.wakeTransfer(); }
        UpdateChecker& checker;
    };

    const juce::String origin;
    const int totalLimitMs;
    const Schemes schemes;

    std::mutex transferLock;
    void* waitingTransfer = nullptr; // the running transfer's multi handle, under transferLock
    ExitWaker exitWaker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
