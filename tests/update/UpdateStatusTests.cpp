#include "LoopbackServer.h"
#include "MessageLoop.h"
#include "SafeBrowser.h"
#include "UpdateStatus.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
const updatestatus::Inks kInks { juce::Colour (0xff5b5f64), juce::Colour (0xffb01020) };
const juce::String kDownloadPage = "https://updates.zuvo.example/plugins/zuvo-comp";
constexpr int kDeliveryTimeoutMs = 10000;
constexpr int kQuietPeriodMs = 200;

UpdateChecker::Result makeResult (bool updateAvailable, bool failed, const char* version, const char* notes, const char* url)
{
    UpdateChecker::Result r;
    r.updateAvailable = updateAvailable;
    r.failed = failed;
    r.latestVersion = version;
    r.notes = notes;
    r.downloadUrl = url;
    return r;
}

TEST (UpdateStatus, EachResultHasItsTextColourAndTooltip)
{
    struct Case
    {
        const char* name;
        UpdateChecker::Result result;
        const char* text;
        juce::uint32 argb;
        const char* tooltip;
    };

    const Case cases[] = {
        { "failed", makeResult (false, true, "", "", "https://x.example/p"), "CHECK FAILED - RETRY", 0xff5b5f64, "Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare." },
        { "failed although a version was read", makeResult (false, true, "", "note", "https://x.example/p"), "CHECK FAILED - RETRY", 0xff5b5f64, "Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare." },
        { "update with notes", makeResult (true, false, "1.2.0", "Nuovo compressore", "https://x.example/p"), "UPDATE AVAILABLE: v1.2.0", 0xffb01020, "Nuovo compressore" },
        { "update without notes", makeResult (true, false, "1.2.0", "", "https://x.example/p"), "UPDATE AVAILABLE: v1.2.0", 0xffb01020, "Clicca per scaricare." },
        { "update shows the version as received", makeResult (true, false, "V2.0-rc", "", ""), "UPDATE AVAILABLE: vV2.0-rc", 0xffb01020, "Clicca per scaricare." },
        { "up to date", makeResult (false, false, "1.0.0", "ignored", "https://x.example/p"), "UP TO DATE", 0xff5b5f64, "Stai usando l'ultima versione. Clicca per ricontrollare." },
        { "default record", UpdateChecker::Result {}, "UP TO DATE", 0xff5b5f64, "Stai usando l'ultima versione. Clicca per ricontrollare." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto s = updatestatus::forResult (c.result, kInks);
        EXPECT_EQ (s.text, juce::String (c.text)) << "text";
        EXPECT_EQ (s.colour.getARGB(), c.argb) << "colour";
        ASSERT_TRUE (s.tooltip.has_value()) << "a result must set the tooltip";
        EXPECT_EQ (*s.tooltip, juce::String (c.tooltip)) << "tooltip";
    }
}

TEST (UpdateStatus, OpenedAndCheckingStates)
{
    const auto opened = updatestatus::opened (kInks);
    EXPECT_EQ (opened.text, juce::String ("CHECK FOR UPDATES")) << "opened text";
    EXPECT_EQ (opened.colour.getARGB(), 0xff5b5f64u) << "opened colour";
    ASSERT_TRUE (opened.tooltip.has_value()) << "opening clears any tooltip";
    EXPECT_TRUE (opened.tooltip->isEmpty()) << "opened tooltip";

    const auto checking = updatestatus::checking (kInks);
    EXPECT_EQ (checking.text, juce::String ("CHECKING...")) << "checking text";
    EXPECT_EQ (checking.colour.getARGB(), 0xff5b5f64u) << "checking colour";
    EXPECT_FALSE (checking.tooltip.has_value()) << "checking must leave the tooltip alone";
}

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

TEST (UpdateStatus, ShowKeepsTheTooltipWhileChecking)
{
    FakeLink link;
    updatestatus::show (link, updatestatus::forResult (makeResult (false, true, "", "", ""), kInks));
    updatestatus::show (link, updatestatus::checking (kInks));

    EXPECT_EQ (link.text, juce::String ("CHECKING...")) << "text";
    EXPECT_EQ (link.tooltip,
               juce::String ("Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare."))
        << "tooltip of the last result";
}

TEST (UpdateStatus, ClickOpensTheDownloadOnlyForAnOfferedUpdateWithALink)
{
    struct Case
    {
        const char* name;
        UpdateChecker::Result result;
        bool opens;
    };

    const Case cases[] = {
        { "update with link", makeResult (true, false, "1.2.0", "", "https://x.example/p"), true },
        { "update without link", makeResult (true, false, "1.2.0", "", ""), false },
        { "up to date", makeResult (false, false, "1.0.0", "", "https://x.example/p"), false },
        { "failed", makeResult (false, true, "", "", "https://x.example/p"), false },
        { "nothing delivered yet", UpdateChecker::Result {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (updatestatus::clickOpensDownload (c.result), c.opens) << "click opens download";
    }
}

TEST (UpdateStatus, OpeningTheDownloadFallsBackToTheDownloadPage)
{
    std::vector<juce::String> launched;
    auto previous = safebrowser::setLauncher ([&] (const juce::String& url)
                                              {
                                                  launched.push_back (url);
                                                  return true; });

    const struct
    {
        const char* url;
        const char* expected;
    } cases[] = {
        { "https://dl.zuvo.example/comp-1.2.0.zip", "https://dl.zuvo.example/comp-1.2.0.zip" },
        { "https://dl.zuvo.example/$(reboot)", kDownloadPage.toRawUTF8() },
        { "file:///etc/passwd", kDownloadPage.toRawUTF8() },
        { "javascript:alert(1)", kDownloadPage.toRawUTF8() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        launched.clear();
        updatestatus::openDownload (makeResult (true, false, "1.2.0", "", c.url), kDownloadPage);
        ASSERT_EQ (launched.size(), 1u) << "launches";
        EXPECT_EQ (launched[0], juce::String (c.expected)) << "launched URL";
    }

    safebrowser::setLauncher (std::move (previous));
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

TEST (UpdateStatus, StartCheckDeliversToALiveOwner)
{
    zuvotest::LoopbackServer server (200, R"({"version":"1.2.0","notes":"n"})");
    ASSERT_TRUE (server.isListening());

    Receiver receiver;
    UpdateChecker checker (server.origin());

    ASSERT_TRUE (updatestatus::startCheck (checker, receiver, "1.0.0", &Receiver::apply)) << "start";
    ASSERT_TRUE (zuvotest::runMessageLoopUntil ([&]
                                                { return ! receiver.received.empty(); },
                                                kDeliveryTimeoutMs))
        << "no result delivered";
    zuvotest::drainMessages (kQuietPeriodMs);

    ASSERT_EQ (receiver.received.size(), 1u) << "deliveries";
    EXPECT_TRUE (receiver.received[0].updateAvailable) << "updateAvailable";
    EXPECT_EQ (checker.currentVersion, juce::String ("1.0.0")) << "running version handed over";
    ASSERT_EQ (server.requests().size(), 1u) << "requests";
    EXPECT_EQ (server.requests()[0].userAgent, "ZUVOCOMP/1.0.0") << "User-Agent";
}

TEST (UpdateStatus, StartCheckDropsTheResultOfAGoneOwner)
{
    zuvotest::LoopbackServer server (200, R"({"version":"1.2.0"})");
    ASSERT_TRUE (server.isListening());

    Receiver::appliedCount() = 0;
    UpdateChecker checker (server.origin());
    auto receiver = std::make_unique<Receiver>();

    ASSERT_TRUE (updatestatus::startCheck (checker, *receiver, "1.0.0", &Receiver::apply)) << "start";
    receiver.reset(); // the window closes before the answer is handled

    // The checker itself outlives its owner here, so the result really is posted.
    ASSERT_TRUE (zuvotest::runMessageLoopUntil ([&]
                                                { return ! checker.isThreadRunning(); },
                                                kDeliveryTimeoutMs));
    ASSERT_EQ (server.requests().size(), 1u) << "the check never reached the server";
    zuvotest::drainMessages (kQuietPeriodMs);

    EXPECT_EQ (Receiver::appliedCount(), 0) << "a result reached a destroyed owner";
}

TEST (UpdateStatus, StartCheckWhileRunningStartsNothingNew)
{
    zuvotest::SilentListener silent;
    ASSERT_TRUE (silent.isListening());

    Receiver receiver;
    UpdateChecker checker (silent.origin());

    ASSERT_TRUE (updatestatus::startCheck (checker, receiver, "1.0.0", &Receiver::apply)) << "first start";
    EXPECT_FALSE (updatestatus::startCheck (checker, receiver, "9.9.9", &Receiver::apply)) << "second start";
    EXPECT_EQ (checker.currentVersion, juce::String ("1.0.0")) << "the running check's version was replaced";
}
} // namespace
