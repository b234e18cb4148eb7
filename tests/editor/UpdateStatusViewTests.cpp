#include "LoopbackServer.h"
#include "MakeResult.h"
#include "MessageLoop.h"
#include "UpdateStatusView.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace status = zuvo::update::status;
using zuvo::editor::StatusInks;
using zuvo::test::makeResult;

// The editor's inks: palette.inkMuted and zuvocolour::blood.
const StatusInks kInks { juce::Colour (0xff5b5f64), juce::Colour (0xffb01020) };
constexpr int kDeliveryTimeoutMs = 10000;
constexpr int kQuietPeriodMs = 200;

/** Stands in for the status link: the two calls the editor's link offers. */
struct FakeLink
{
    void setStatus (const juce::String& t, juce::Colour c)
    {
        text = t;
        colour = c;
    }
    void setTooltip (const juce::String& t) { tooltip = t; }

    juce::String text, tooltip;
    juce::Colour colour;
};

TEST (UpdateStatusView, EachStatusHasItsInk)
{
    const struct
    {
        const char* name;
        status::Status status;
        juce::uint32 argb;
    } cases[] = {
        { "opened", status::opened(), 0xff5b5f64 },
        { "checking", status::checking(), 0xff5b5f64 },
        { "failed", status::forResult (makeResult (false, true, "", "", "https://x.example/p")), 0xff5b5f64 },
        { "update with notes",
          status::forResult (makeResult (true, false, "1.2.0", "Nuovo compressore", "https://x.example/p")),
          0xffb01020 },
        { "update without notes",
          status::forResult (makeResult (true, false, "1.2.0", "", "https://x.example/p")),
          0xffb01020 },
        { "up to date",
          status::forResult (makeResult (false, false, "1.0.0", "ignored", "https://x.example/p")),
          0xff5b5f64 },
        { "default record", status::forResult (UpdateChecker::Result {}), 0xff5b5f64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeLink link;
        zuvo::editor::showStatus (link, c.status, kInks);
        EXPECT_EQ (link.text, c.status.text) << "text";
        EXPECT_EQ (link.colour.getARGB(), c.argb) << "colour";
    }
}

TEST (UpdateStatusView, ShowKeepsTheTooltipWhileChecking)
{
    FakeLink link;
    zuvo::editor::showStatus (link, status::forResult (makeResult (false, true, "", "", "")), kInks);
    zuvo::editor::showStatus (link, status::checking(), kInks);

    EXPECT_EQ (link.text, juce::String ("CHECKING...")) << "text";
    EXPECT_EQ (link.tooltip,
               juce::String ("Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare."))
        << "tooltip of the last result";
}

/** Plays the editor's part: a component that receives results through a member function. */
struct Receiver : juce::Component
{
    void apply (const UpdateChecker::Result& r)
    {
        ++appliedCount();
        received.push_back (r);
    }

    static int& appliedCount()
    {
        static int count = 0;
        return count;
    }

    std::vector<UpdateChecker::Result> received;
};

TEST (UpdateStatusView, StartCheckDeliversToALiveOwner)
{
    zuvo::test::LoopbackServer server (200, R"({"version":"1.2.0","notes":"n"})");
    ASSERT_TRUE (server.isListening());

    Receiver receiver;
    UpdateChecker checker (
        server.origin(), UpdateChecker::transferTimeoutMs, UpdateChecker::Schemes::plainHttpForTests);

    ASSERT_TRUE (zuvo::editor::startCheck (checker, receiver, "1.0.0", &Receiver::apply)) << "start";
    ASSERT_TRUE (zuvo::test::runMessageLoopUntil ([&] { return ! receiver.received.empty(); }, kDeliveryTimeoutMs))
        << "no result delivered";
    zuvo::test::drainMessages (kQuietPeriodMs);

    ASSERT_EQ (receiver.received.size(), 1u) << "deliveries";
    EXPECT_TRUE (receiver.received[0].updateAvailable) << "updateAvailable";
    EXPECT_EQ (checker.currentVersion, juce::String ("1.0.0")) << "running version handed over";
    ASSERT_EQ (server.requests().size(), 1u) << "requests";
    EXPECT_EQ (server.requests()[0].userAgent, "ZUVOCOMP/1.0.0") << "User-Agent";
}

/** Plays a panel's part: no component, only weak-referenceable. */
struct PlainReceiver
{
    void apply (const UpdateChecker::Result&) { ++Receiver::appliedCount(); }

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlainReceiver)
};

template <typename Owner>
void expectTheResultOfAGoneOwnerIsDropped()
{
    zuvo::test::LoopbackServer server (200, R"({"version":"1.2.0"})");
    ASSERT_TRUE (server.isListening());

    Receiver::appliedCount() = 0;
    UpdateChecker checker (
        server.origin(), UpdateChecker::transferTimeoutMs, UpdateChecker::Schemes::plainHttpForTests);
    auto receiver = std::make_unique<Owner>();

    ASSERT_TRUE (zuvo::editor::startCheck (checker, *receiver, "1.0.0", &Owner::apply)) << "start";
    receiver.reset(); // the window closes before the answer is handled

    // The checker itself outlives its owner here, so the result really is posted.
    ASSERT_TRUE (zuvo::test::runMessageLoopUntil ([&] { return ! checker.isThreadRunning(); }, kDeliveryTimeoutMs));
    ASSERT_EQ (server.requests().size(), 1u) << "the check never reached the server";
    zuvo::test::drainMessages (kQuietPeriodMs);

    EXPECT_EQ (Receiver::appliedCount(), 0) << "a result reached a destroyed owner";
}

TEST (UpdateStatusView, StartCheckDropsTheResultOfAGoneOwner)
{
    {
        SCOPED_TRACE ("a component");
        expectTheResultOfAGoneOwnerIsDropped<Receiver>();
    }
    {
        SCOPED_TRACE ("a weak-referenceable class");
        expectTheResultOfAGoneOwnerIsDropped<PlainReceiver>();
    }
}

TEST (UpdateStatusView, StartCheckWhileRunningStartsNothingNew)
{
    zuvo::test::SilentListener silent;
    ASSERT_TRUE (silent.isListening());

    Receiver receiver;
    UpdateChecker checker (
        silent.origin(), UpdateChecker::transferTimeoutMs, UpdateChecker::Schemes::plainHttpForTests);

    ASSERT_TRUE (zuvo::editor::startCheck (checker, receiver, "1.0.0", &Receiver::apply)) << "first start";
    EXPECT_FALSE (zuvo::editor::startCheck (checker, receiver, "9.9.9", &Receiver::apply)) << "second start";
    EXPECT_EQ (checker.currentVersion, juce::String ("1.0.0")) << "the running check's version was replaced";
}
} // namespace
