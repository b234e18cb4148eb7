// The editor's side of the update check, end to end against a loopback server: what the
// status link shows, what a click does, and what the AUTO preference starts.

#include "EditorFixture.h"
#include "LoopbackServer.h"
#include "SafeBrowser.h"

namespace
{
using Access = EditorTestAccess;
constexpr int kResultTimeoutMs = 8000;

const juce::Colour kInkMuted { 0xff5b5f64 };
const juce::Colour kBlood { 0xffb01020 };

class EditorUpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousLauncher = zuvo::update::browser::setLauncher (
            [this] (const juce::String& url)
            {
                launched.add (url);
                return true;
            });
    }

    void TearDown() override
    {
        editor.reset();
        zuvo::test::drainMessages();
        zuvo::update::browser::setLauncher (previousLauncher);
        UpdateChecker::setDefaultOriginOverride ({});
        zuvo::test::storeAutoCheck (false);
    }

    void openEditor (const std::string& origin, bool autoCheck)
    {
        UpdateChecker::setDefaultOriginOverride (origin, UpdateChecker::Schemes::plainHttpForTests);
        zuvo::test::storeAutoCheck (autoCheck);
        editor = std::make_unique<ZuvoCompAudioProcessorEditor> (processor);
    }

    StatusLink& link() { return Access::statusLink (*editor); }

    bool waitForStatusOtherThan (const juce::String& text)
    {
        return zuvo::test::runMessageLoopUntil ([&] { return link().getText() != text; }, kResultTimeoutMs);
    }

    ZuvoCompAudioProcessor processor;
    std::unique_ptr<ZuvoCompAudioProcessorEditor> editor;
    juce::StringArray launched;
    zuvo::update::browser::Launcher previousLauncher;
};
} // namespace

TEST_F (EditorUpdateCheck, OpeningWithAutoOnChecksAndOffersTheNewerVersion)
{
    zuvo::test::LoopbackServer server (
        200, R"({"version":"1.2.0","notes":"Nuovo limitatore","url":"https://zuvo.example/get/1.2.0"})");
    ASSERT_TRUE (server.isListening());
    openEditor (server.origin(), true);

    EXPECT_TRUE (Access::autoCheckButton (*editor).getToggleState());
    EXPECT_EQ (link().getText(), "CHECKING...");
    ASSERT_TRUE (waitForStatusOtherThan ("CHECKING..."));

    EXPECT_EQ (link().getText(), "UPDATE AVAILABLE: v1.2.0");
    EXPECT_EQ (link().getColour(), kBlood);
    EXPECT_EQ (link().getTooltip(), "Nuovo limitatore");
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.requests()[0].target, "/plugins/versioni/zuvo-comp-drav.json");
    EXPECT_EQ (server.requests()[0].userAgent, "ZUVOCOMP/1.0.0");

    link().onClick();
    EXPECT_EQ (launched, juce::StringArray { "https://zuvo.example/get/1.2.0" });
    EXPECT_EQ (link().getText(), "UPDATE AVAILABLE: v1.2.0") << "opening the page changes nothing else";
    zuvo::test::drainMessages (100);
    EXPECT_EQ (server.requests().size(), 1u) << "a click on an offered update starts no check";
}

TEST_F (EditorUpdateCheck, AnUnsafeDownloadLinkOpensTheDownloadPageInstead)
{
    zuvo::test::LoopbackServer server (200,
                                       R"json({"version":"2.0","url":"https://zuvo.example/$(touch /tmp/owned)"})json");
    openEditor (server.origin(), true);
    ASSERT_TRUE (waitForStatusOtherThan ("CHECKING..."));
    ASSERT_EQ (link().getText(), "UPDATE AVAILABLE: v2.0");
    EXPECT_EQ (link().getTooltip(), "Clicca per scaricare.");

    link().onClick();
    EXPECT_EQ (launched, juce::StringArray { juce::String (server.origin()) + "/plugins/zuvo-comp" });
}

TEST_F (EditorUpdateCheck, UpToDateAndFailureOfferAnotherCheck)
{
    struct Case
    {
        const char* name;
        int status;
        const char* body;
        const char* text;
        const char* tooltip;
    };
    const Case cases[] = {
        { "same version",
          200,
          R"({"version":"1.0.0"})",
          "UP TO DATE",
          "Stai usando l'ultima versione. Clicca per ricontrollare." },
        { "server error page",
          500,
          "<html>oops</html>",
          "CHECK FAILED - RETRY",
          "Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        zuvo::test::LoopbackServer server (c.status, c.body, c.status == 200 ? "application/json" : "text/html");
        openEditor (server.origin(), true);
        ASSERT_TRUE (waitForStatusOtherThan ("CHECKING..."));
        EXPECT_EQ (link().getText(), c.text);
        EXPECT_EQ (link().getColour(), kInkMuted);
        EXPECT_EQ (link().getTooltip(), c.tooltip);

        link().onClick();
        EXPECT_EQ (link().getText(), "CHECKING...");
        ASSERT_TRUE (waitForStatusOtherThan ("CHECKING..."));
        EXPECT_EQ (link().getText(), c.text);
        EXPECT_EQ (server.requests().size(), 2u) << "the click checked again";
        EXPECT_TRUE (launched.isEmpty());
        editor.reset();
    }
}

TEST_F (EditorUpdateCheck, WithAutoOffNothingIsRequestedAndTheChoiceIsStoredAtOnce)
{
    zuvo::test::LoopbackServer server (200, R"({"version":"9.9.9"})");
    openEditor (server.origin(), false);

    auto& autoButton = Access::autoCheckButton (*editor);
    EXPECT_FALSE (autoButton.getToggleState());
    EXPECT_EQ (link().getText(), "CHECK FOR UPDATES");
    EXPECT_EQ (link().getColour(), kInkMuted);
    zuvo::test::drainMessages (300);
    EXPECT_TRUE (server.requests().empty());

    autoButton.setToggleState (true, juce::dontSendNotification);
    autoButton.onClick();
    EXPECT_TRUE (zuvo::test::preferenceFile().loadFileAsString().contains ("val=\"1\"")) << "written at once";
    EXPECT_EQ (link().getText(), "CHECK FOR UPDATES") << "the choice takes effect with the next window";

    autoButton.setToggleState (false, juce::dontSendNotification);
    autoButton.onClick();
    EXPECT_TRUE (zuvo::test::preferenceFile().loadFileAsString().contains ("val=\"0\""));
}

TEST_F (EditorUpdateCheck, AClickDuringACheckStartsNothingNewAndClosingDropsTheResult)
{
    zuvo::test::SilentListener hanging;
    ASSERT_TRUE (hanging.isListening());
    openEditor (hanging.origin(), true);
    EXPECT_EQ (link().getText(), "CHECKING...");

    link().onClick();
    EXPECT_EQ (link().getText(), "CHECKING...");

    editor.reset();

    // A result posted by the closed window's check must not reach the next one.
    openEditor (hanging.origin(), false);
    zuvo::test::drainMessages (300);
    EXPECT_EQ (link().getText(), "CHECK FOR UPDATES");
}

// The window closes at once whatever the server does: the check's thread is woken and ends by
// itself rather than the host's message thread waiting on the network.
TEST_F (EditorUpdateCheck, ClosingDuringAStalledCheckIsPrompt)
{
    constexpr double kPromptCloseMs = 200.0;

    for (const auto stall : zuvo::test::kStalls)
    {
        SCOPED_TRACE (zuvo::test::describe (stall));
        zuvo::test::StalledServer server (stall);
        ASSERT_TRUE (server.isListening());
        openEditor (server.origin(), true);
        zuvo::test::drainMessages (300);
        ASSERT_TRUE (Access::updateChecker (*editor).isThreadRunning()) << "the check must still be waiting";

        const auto start = juce::Time::getMillisecondCounterHiRes();
        editor.reset();
        const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_LT (elapsedMs, kPromptCloseMs) << "closing took " << elapsedMs << " ms";
    }
}

// A build names its update server or none. Without one there is nothing to check or to offer:
// the footer shows neither link nor AUTO and nothing starts, even with AUTO stored as on.
TEST_F (EditorUpdateCheck, TheFooterOffersUpdateControlsOnlyWithAServer)
{
    zuvo::test::LoopbackServer server (200, R"({"version":"9.9.9"})");
    ASSERT_TRUE (server.isListening());

    struct Case
    {
        const char* name;
        std::string origin;
        bool autoStored;
        bool offered;
    };
    const Case cases[] = {
        { "no server", "", true, false },
        { "a server", server.origin(), false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        openEditor (c.origin, c.autoStored);
        zuvo::test::drainMessages (300);

        EXPECT_EQ (link().isVisible(), c.offered) << "status link";
        EXPECT_EQ (Access::autoCheckButton (*editor).isVisible(), c.offered) << "AUTO";
        EXPECT_FALSE (Access::updateChecker (*editor).isThreadRunning());
        EXPECT_EQ (link().getText(), "CHECK FOR UPDATES") << "no check ran, so none failed";

        // What the user sees: ink where the controls sit only when they are offered. The
        // footer's grain moves the plain background by a few steps at most.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto footer = Access::footer (*editor);
        const auto background = image.getPixelAt (footer.getCentreX() - 100, link().getBounds().getCentreY());
        int inked = 0;
        for (const auto& area : { link().getBounds(), Access::autoCheckButton (*editor).getBounds() })
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    const auto distance = std::abs ((int) p.getRed() - (int) background.getRed())
                                          + std::abs ((int) p.getGreen() - (int) background.getGreen())
                                          + std::abs ((int) p.getBlue() - (int) background.getBlue());
                    inked += distance > 24 ? 1 : 0;
                }
        EXPECT_EQ (inked > 100, c.offered) << inked << " pixels differ from the footer";

        editor.reset();
    }
    EXPECT_TRUE (server.requests().empty());
}
