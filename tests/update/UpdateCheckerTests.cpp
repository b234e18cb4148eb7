#include "LoopbackServer.h"
#include "MessageLoop.h"
#include "SafeBrowser.h"
#include "UpdateChecker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kDeliveryTimeoutMs = 10000;
constexpr int kQuietPeriodMs = 200; // time left for a second, wrong delivery to show up

using Result = UpdateChecker::Result;
using Schemes = UpdateChecker::Schemes;

// The loopback servers speak plain http, which a checker refuses unless told otherwise.
constexpr auto kLoopback = Schemes::plainHttpForTests;

/** Runs one check against origin and returns everything delivered to onResult. */
std::vector<Result> runCheck (const std::string& origin,
                              const juce::String& version = "1.0.0",
                              Schemes schemes = kLoopback)
{
    auto delivered = std::make_shared<std::vector<Result>>();

    {
        UpdateChecker checker (origin, UpdateChecker::transferTimeoutMs, schemes);
        checker.currentVersion = version;
        checker.onResult = [delivered] (Result r) { delivered->push_back (std::move (r)); };
        EXPECT_TRUE (checker.startThread (juce::Thread::Priority::background)) << "thread did not start";
        zuvo::test::runMessageLoopUntil ([&] { return ! delivered->empty(); }, kDeliveryTimeoutMs);
    }

    zuvo::test::drainMessages (kQuietPeriodMs);
    return *delivered;
}

juce::String downloadPageOf (const std::string& origin)
{
    return juce::String (origin) + "/plugins/zuvo-comp";
}

// A valid document of exactly totalBytes, so that only its size can make it unusable.
const std::string kPaddedHead = R"({"version":"2.0.0","notes":")";
const std::string kPaddedTail = R"("})";

std::string paddedNotes (size_t totalBytes)
{
    return std::string (totalBytes - kPaddedHead.size() - kPaddedTail.size(), 'x');
}

std::string paddedDocument (size_t totalBytes)
{
    return kPaddedHead + paddedNotes (totalBytes) + kPaddedTail;
}

struct DocumentCase
{
    const char* name;
    int status;
    std::string body;
    std::string contentType;
    bool failed;
    bool updateAvailable;
    const char* latestVersion;
    std::string notes;
    const char* downloadUrl; // nullptr: the download page
};

const std::vector<DocumentCase>& documentCases()
{
    static const std::vector<DocumentCase> cases {
        { "newer with notes and url",
          200,
          R"({"version":"1.2.0","notes":"Nuovo compressore","url":"https://dl.zuvo.example/comp-1.2.0.zip"})",
          "application/json",
          false,
          true,
          "1.2.0",
          "Nuovo compressore",
          "https://dl.zuvo.example/comp-1.2.0.zip" },
        { "newer without notes or url",
          200,
          R"({"version":"1.0.1"})",
          "application/json",
          false,
          true,
          "1.0.1",
          "",
          nullptr },
        { "newer with empty url",
          200,
          R"({"version":"1.2.0","url":"","notes":"Correzioni"})",
          "application/json",
          false,
          true,
          "1.2.0",
          "Correzioni",
          nullptr },
        { "same version", 200, R"({"version":"1.0.0"})", "application/json", false, false, "1.0.0", "", nullptr },
        { "older version",
          200,
          R"({"version":"0.9.9","url":"https://dl.zuvo.example/old"})",
          "application/json",
          false,
          false,
          "0.9.9",
          "",
          "https://dl.zuvo.example/old" },
        { "number version", 200, R"({"version":2})", "application/json", false, true, "2", "", nullptr },
        { "extra keys ignored",
          200,
          R"({"version":"1.0.2","channel":"stable","size":123})",
          "application/json",
          false,
          true,
          "1.0.2",
          "",
          nullptr },
        { "no version",
          200,
          R"({"notes":"n","url":"https://dl.zuvo.example/x"})",
          "application/json",
          true,
          false,
          "",
          "n",
          "https://dl.zuvo.example/x" },
        { "empty version", 200, R"({"version":""})", "application/json", true, false, "", "", nullptr },
        { "top-level array", 200, R"([{"version":"9.9.9"}])", "application/json", true, false, "", "", nullptr },
        { "top-level string", 200, R"("9.9.9")", "application/json", true, false, "", "", nullptr },
        { "html error page",
          404,
          "<html><body><h1>404 Not Found</h1></body></html>",
          "text/html",
          true,
          false,
          "",
          "",
          nullptr },
        { "empty body", 200, "", "application/json", true, false, "", "", nullptr },
        { "malformed json", 200, R"({"version": "2.0.0",)", "application/json", true, false, "", "", nullptr },
        { "exactly 1 MiB",
          200,
          paddedDocument (UpdateChecker::maxDocumentBytes),
          "application/json",
          false,
          true,
          "2.0.0",
          paddedNotes (UpdateChecker::maxDocumentBytes),
          nullptr },
        { "1 MiB and one byte",
          200,
          paddedDocument (UpdateChecker::maxDocumentBytes + 1),
          "application/json",
          true,
          false,
          "",
          "",
          nullptr },
    };
    return cases;
}

TEST (UpdateChecker, TurnsEachServedDocumentIntoOneResult)
{
    for (const auto& c : documentCases())
    {
        SCOPED_TRACE (c.name);
        zuvo::test::LoopbackServer server (c.status, c.body, c.contentType);
        ASSERT_TRUE (server.isListening());

        const auto delivered = runCheck (server.origin());
        ASSERT_EQ (delivered.size(), 1u) << "deliveries";

        const auto& r = delivered.front();
        EXPECT_EQ (r.failed, c.failed) << "failed";
        EXPECT_EQ (r.updateAvailable, c.updateAvailable) << "updateAvailable";
        EXPECT_EQ (r.latestVersion, juce::String (c.latestVersion)) << "latestVersion";

        EXPECT_TRUE (r.notes == juce::String (c.notes)) << "notes: got " << r.notes.length() << " characters";

        EXPECT_EQ (r.downloadUrl,
                   c.downloadUrl != nullptr ? juce::String (c.downloadUrl) : downloadPageOf (server.origin()))
            << "downloadUrl";
    }
}

TEST (UpdateChecker, AsksForTheVersionDocumentWithItsOwnUserAgent)
{
    zuvo::test::LoopbackServer server (200, R"({"version":"1.0.0"})");
    ASSERT_TRUE (server.isListening());

    ASSERT_EQ (runCheck (server.origin(), "1.0.0").size(), 1u) << "deliveries";

    const auto seen = server.requests();
    ASSERT_EQ (seen.size(), 1u) << "requests";
    EXPECT_EQ (seen[0].method + " " + seen[0].target + " " + seen[0].version,
               "GET /plugins/versioni/zuvo-comp-drav.json HTTP/1.1")
        << "request line";
    EXPECT_EQ (seen[0].userAgent, "ZUVOCOMP/1.0.0") << "User-Agent";
}

TEST (UpdateChecker, SendsTheRunningVersionItWasGiven)
{
    zuvo::test::LoopbackServer server (200, R"({"version":"3.1.4"})");
    ASSERT_TRUE (server.isListening());

    const auto delivered = runCheck (server.origin(), "3.1.4");
    ASSERT_EQ (delivered.size(), 1u) << "deliveries";
    EXPECT_FALSE (delivered[0].updateAvailable) << "same version compared as newer";

    const auto seen = server.requests();
    ASSERT_EQ (seen.size(), 1u) << "requests";
    EXPECT_EQ (seen[0].userAgent, "ZUVOCOMP/3.1.4") << "User-Agent";
}

TEST (UpdateChecker, FollowsARedirectToTheDocument)
{
    zuvo::test::LoopbackServer server (
        200, R"({"version":"1.4.0"})", "application/json", "/plugins/versioni/zuvo-comp-drav.json");
    ASSERT_TRUE (server.isListening());

    const auto delivered = runCheck (server.origin());
    ASSERT_EQ (delivered.size(), 1u) << "deliveries";
    EXPECT_FALSE (delivered[0].failed) << "failed";
    EXPECT_TRUE (delivered[0].updateAvailable) << "updateAvailable";

    const auto seen = server.requests();
    ASSERT_EQ (seen.size(), 2u) << "requests";
    EXPECT_EQ (seen[1].target, "/moved/version.json") << "second request";
}

// Nothing but https leaves a built plug-in: a plain http server is refused before a request is
// made, whether a checker is made with its server or takes the default one.
TEST (UpdateChecker, RefusesPlainHttpUnlessATestOptsIn)
{
    zuvo::test::LoopbackServer server (200, R"({"version":"9.0.0"})");
    ASSERT_TRUE (server.isListening());

    const auto refused = runCheck (server.origin(), "1.0.0", Schemes::httpsOnly);
    ASSERT_EQ (refused.size(), 1u) << "deliveries";
    EXPECT_TRUE (refused[0].failed) << "a plain http server was not refused";
    EXPECT_FALSE (refused[0].updateAvailable) << "updateAvailable";
    EXPECT_TRUE (server.requests().empty()) << "a request reached the plain http server";

    EXPECT_EQ (UpdateChecker::defaultSchemes(), Schemes::httpsOnly) << "https alone is the default";
    UpdateChecker::setDefaultOriginOverride (server.origin());
    EXPECT_EQ (UpdateChecker::defaultSchemes(), Schemes::httpsOnly) << "an override alone opts in to nothing";
    UpdateChecker::setDefaultOriginOverride (server.origin(), kLoopback);
    EXPECT_EQ (UpdateChecker::defaultSchemes(), kLoopback) << "the override's opt-in";
    UpdateChecker::setDefaultOriginOverride (std::nullopt);
    EXPECT_EQ (UpdateChecker::defaultSchemes(), Schemes::httpsOnly) << "restoring the server restores https alone";

    const auto allowed = runCheck (server.origin(), "1.0.0", kLoopback);
    ASSERT_EQ (allowed.size(), 1u) << "deliveries";
    EXPECT_TRUE (allowed[0].updateAvailable) << "the opted-in check did not reach the server";
}

TEST (UpdateChecker, RefusedConnectionFails)
{
    const auto port = zuvo::test::closedLoopbackPort();
    ASSERT_GT (port, 0);
    const auto origin = "http://127.0.0.1:" + std::to_string (port);

    const auto delivered = runCheck (origin);
    ASSERT_EQ (delivered.size(), 1u) << "deliveries";
    EXPECT_TRUE (delivered[0].failed) << "failed";
    EXPECT_FALSE (delivered[0].updateAvailable) << "updateAvailable";
    EXPECT_TRUE (delivered[0].latestVersion.isEmpty()) << "latestVersion";
    EXPECT_EQ (delivered[0].downloadUrl, downloadPageOf (origin)) << "downloadUrl";
}

TEST (UpdateChecker, TransferCutShortFails)
{
    // The body so far is a complete, newer document, but the server promised more.
    const std::string body = R"({"version":"9.0.0"})";
    zuvo::test::RawResponder server ("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                     + std::to_string (body.size() + 100) + "\r\nConnection: close\r\n\r\n" + body);
    ASSERT_TRUE (server.isListening());

    const auto delivered = runCheck (server.origin());
    ASSERT_EQ (delivered.size(), 1u) << "deliveries";
    EXPECT_TRUE (delivered[0].failed) << "failed";
    EXPECT_FALSE (delivered[0].updateAvailable) << "updateAvailable";
}

// Closing a window must not wait for the network: however a server stalls, the transfer is
// woken and the thread ends by itself at once, far inside the destructor's 5.5 s wait (which
// would end by killing it).
constexpr double kPromptExitMs = 200.0;

TEST (UpdateChecker, DestroyedWhileTheServerStallsReturnsAtOnceAndDeliversNothing)
{
    for (const auto stall : zuvo::test::kStalls)
    {
        SCOPED_TRACE (zuvo::test::describe (stall));
        zuvo::test::StalledServer server (stall);
        ASSERT_TRUE (server.isListening());

        auto delivered = std::make_shared<int> (0);
        auto checker = std::make_unique<UpdateChecker> (server.origin(), UpdateChecker::transferTimeoutMs, kLoopback);
        checker->currentVersion = "1.0.0";
        checker->onResult = [delivered] (Result) { ++*delivered; };
        ASSERT_TRUE (checker->startThread (juce::Thread::Priority::background));

        // Let the request get as far as waiting for the server.
        juce::Thread::sleep (300);
        ASSERT_TRUE (checker->isThreadRunning()) << "the check ended although the server never finished";

        const auto start = juce::Time::getMillisecondCounterHiRes();
        checker.reset();
        const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_LT (elapsedMs, kPromptExitMs) << "destructor took " << elapsedMs << " ms";

        zuvo::test::drainMessages (kQuietPeriodMs);
        EXPECT_EQ (*delivered, 0) << "a result was delivered after the checker was destroyed";
    }
}

// Left alone, a check against a server that never finishes ends by itself and fails: a server
// that sends too little by the low-speed rule, one that keeps sending by the total limit (here
// shortened, so the test need not wait the real one out).
TEST (UpdateChecker, AServerThatNeverFinishesFailsTheCheckByItself)
{
    constexpr int kShortTotalLimitMs = 2000;
    constexpr double kCurlSlackMs = 1500.0; // libcurl looks at its clocks about once a second
    struct Case
    {
        zuvo::test::Stall stall;
        int totalLimitMs;
        int endsWithinMs;
    };
    using zuvo::test::Stall;
    const Case cases[] = {
        { Stall::neverAccepted, UpdateChecker::transferTimeoutMs, UpdateChecker::lowSpeedWindowMs },
        { Stall::silentAfterAccept, UpdateChecker::transferTimeoutMs, UpdateChecker::lowSpeedWindowMs },
        { Stall::oneByteEvery20Ms, UpdateChecker::transferTimeoutMs, UpdateChecker::lowSpeedWindowMs },
        { Stall::redirectLoop, UpdateChecker::transferTimeoutMs, UpdateChecker::lowSpeedWindowMs },
        { Stall::endlessHeaders, kShortTotalLimitMs, kShortTotalLimitMs },
    };

    struct Running
    {
        std::unique_ptr<zuvo::test::StalledServer> server;
        std::unique_ptr<UpdateChecker> checker;
        std::shared_ptr<std::vector<Result>> delivered = std::make_shared<std::vector<Result>>();
        std::shared_ptr<double> deliveredAtMs = std::make_shared<double> (0.0);
    };

    // All at once, so the test takes as long as the slowest.
    std::vector<Running> checks;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (const auto& c : cases)
    {
        Running r;
        r.server = std::make_unique<zuvo::test::StalledServer> (c.stall);
        ASSERT_TRUE (r.server->isListening()) << zuvo::test::describe (c.stall);
        r.checker = std::make_unique<UpdateChecker> (r.server->origin(), c.totalLimitMs, kLoopback);
        r.checker->currentVersion = "1.0.0";
        r.checker->onResult = [delivered = r.delivered, at = r.deliveredAtMs] (Result result)
        {
            delivered->push_back (std::move (result));
            *at = juce::Time::getMillisecondCounterHiRes();
        };
        ASSERT_TRUE (r.checker->startThread (juce::Thread::Priority::background));
        checks.push_back (std::move (r));
    }

    zuvo::test::runMessageLoopUntil (
        [&]
        {
            for (const auto& r : checks)
                if (r.delivered->empty())
                    return false;
            return true;
        },
        kDeliveryTimeoutMs);

    for (size_t i = 0; i < checks.size(); ++i)
    {
        SCOPED_TRACE (zuvo::test::describe (cases[i].stall));
        const auto& r = checks[i];
        ASSERT_EQ (r.delivered->size(), 1u) << "deliveries";
        EXPECT_TRUE (r.delivered->front().failed) << "failed";
        EXPECT_LT (*r.deliveredAtMs - start, cases[i].endsWithinMs + kCurlSlackMs)
            << "the check ran until " << (*r.deliveredAtMs - start) << " ms";
    }
}

// A server that is slow to start answering and then answers in bursts, each gap well inside the
// low-speed rule, is waited for: a slow connect must leave the answer time to arrive. The whole
// answer takes longer than the limit used to be (5 s).
TEST (UpdateChecker, ASlowButSteadyServerIsWaitedForPastTheSlowestConnect)
{
    using namespace std::chrono_literals;
    constexpr auto kGap = 2000ms; // half the low-speed window: a loaded machine may stretch it
    constexpr double kOldLimitMs = 5000.0;
    const auto document = paddedDocument (6000);
    zuvo::test::ScriptedServer server (
        [&document, kGap] (const zuvo::test::ScriptedServer::Connection& c)
        {
            const auto third = document.size() / 3;
            if (c.wait (kGap)
                && c.send ("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                           + std::to_string (document.size()) + "\r\n\r\n" + document.substr (0, third))
                && c.wait (kGap) && c.send (document.substr (third, third)) && c.wait (kGap))
                c.send (document.substr (2 * third));
        });
    ASSERT_TRUE (server.isListening());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto delivered = runCheck (server.origin());
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;

    ASSERT_EQ (delivered.size(), 1u) << "deliveries";
    EXPECT_FALSE (delivered[0].failed) << "the check gave up after " << elapsedMs << " ms";
    EXPECT_EQ (delivered[0].latestVersion, juce::String ("2.0.0")) << "latestVersion";
    EXPECT_GT (elapsedMs, kOldLimitMs + 500.0) << "the answer must take longer than the old limit";
}

TEST (UpdateChecker, TheBuildsServerIsTheDefaultAndNoneMeansNoServer)
{
    const juce::String built { ZUVO_TEST_UPDATE_ORIGIN };
    EXPECT_EQ (UpdateChecker::defaultOrigin(), built);

    {
        UpdateChecker checker;
        EXPECT_EQ (checker.getThreadName(), juce::String ("ZUVO COMP update check")) << "thread name";
        EXPECT_EQ (checker.hasServer(), built.isNotEmpty());
    }

    UpdateChecker::setDefaultOriginOverride (juce::String());
    EXPECT_FALSE (UpdateChecker().hasServer()) << "an empty origin acts as a build without a server";
    UpdateChecker::setDefaultOriginOverride ("https://updates.example.com/");
    EXPECT_EQ (UpdateChecker().getVersionDocumentUrl(),
               juce::String ("https://updates.example.com/plugins/versioni/zuvo-comp-drav.json"));
    UpdateChecker::setDefaultOriginOverride (std::nullopt);
    EXPECT_EQ (UpdateChecker::defaultOrigin(), built) << "the build's server restored";
}

TEST (UpdateChecker, AnHttpsServersDownloadPageCanBeOpened)
{
    // The download page is the fallback for every rejected link, so it must pass the same check.
    const UpdateChecker checker ("https://updates.example.com");
    EXPECT_TRUE (zuvo::update::browser::isAcceptableUrl (checker.getDownloadPageUrl())) << checker.getDownloadPageUrl();
}
} // namespace
