/*
 * Tests how an UpdateChecker::Result becomes the update button's text, tone and tooltip, and when
 * clicking it opens the download. The cases build results with makeResult; as used here, its
 * arguments are update available, failed, version, notes and link. opened() and checking() are the
 * states shown before any result arrives. They differ in that opened() sets the tooltip to empty
 * while checking() leaves it unset. openDownload is tested through a swapped-in browser launcher
 * that records URLs instead of opening them.
 */
#include "MakeResult.h"
#include "SafeBrowser.h"
#include "UpdateChecker.h"
#include "UpdateStatus.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
namespace status = zuvo::update::status;
using status::Tone;
using zuvo::test::makeResult;

// The fallback page that openDownload launches when the offered link is refused.
const juce::String kDownloadPage = "https://updates.zuvo.example/plugins/zuvo-comp";

TEST (UpdateStatus, EachResultHasItsTextToneAndTooltip)
{
    struct Case
    {
        const char* name;
        UpdateChecker::Result result;
        const char* text;
        Tone tone;
        const char* tooltip;
    };

    // Failure wins over any version or notes that were read. An offered update shows the version
    // exactly as received with "v" put before it, so "V2.0-rc" becomes "vV2.0-rc". Notes become
    // the tooltip, with a fixed click hint when there are none. A default-constructed Result reads
    // as up to date.
    const Case cases[] = {
        { "failed",
          makeResult (false, true, "", "", "https://x.example/p"),
          "CHECK FAILED - RETRY",
          Tone::muted,
          "Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare." },
        { "failed although a version was read",
          makeResult (false, true, "", "note", "https://x.example/p"),
          "CHECK FAILED - RETRY",
          Tone::muted,
          "Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare." },
        { "update with notes",
          makeResult (true, false, "1.2.0", "Nuovo compressore", "https://x.example/p"),
          "UPDATE AVAILABLE: v1.2.0",
          Tone::alert,
          "Nuovo compressore" },
        { "update without notes",
          makeResult (true, false, "1.2.0", "", "https://x.example/p"),
          "UPDATE AVAILABLE: v1.2.0",
          Tone::alert,
          "Clicca per scaricare." },
        { "update shows the version as received",
          makeResult (true, false, "V2.0-rc", "", ""),
          "UPDATE AVAILABLE: vV2.0-rc",
          Tone::alert,
          "Clicca per scaricare." },
        { "up to date",
          makeResult (false, false, "1.0.0", "ignored", "https://x.example/p"),
          "UP TO DATE",
          Tone::muted,
          "Stai usando l'ultima versione. Clicca per ricontrollare." },
        { "default record",
          UpdateChecker::Result {},
          "UP TO DATE",
          Tone::muted,
          "Stai usando l'ultima versione. Clicca per ricontrollare." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto s = status::forResult (c.result);
        EXPECT_EQ (s.text, juce::String (c.text)) << "text";
        EXPECT_EQ (s.tone, c.tone) << "tone";
        // has_value matters here, because an unset optional means "leave the tooltip as it is", as
        // checking() does.
        ASSERT_TRUE (s.tooltip.has_value()) << "a result must set the tooltip";
        EXPECT_EQ (*s.tooltip, juce::String (c.tooltip)) << "tooltip";
    }
}

TEST (UpdateStatus, OpenedAndCheckingStates)
{
    const auto opened = status::opened();
    EXPECT_EQ (opened.text, juce::String ("CHECK FOR UPDATES")) << "opened text";
    EXPECT_EQ (opened.tone, Tone::muted) << "opened tone";
    ASSERT_TRUE (opened.tooltip.has_value()) << "opening clears any tooltip";
    EXPECT_TRUE (opened.tooltip->isEmpty()) << "opened tooltip";

    const auto checking = status::checking();
    EXPECT_EQ (checking.text, juce::String ("CHECKING...")) << "checking text";
    EXPECT_EQ (checking.tone, Tone::muted) << "checking tone";
    EXPECT_FALSE (checking.tooltip.has_value()) << "checking must leave the tooltip alone";
}

TEST (UpdateStatus, ClickOpensTheDownloadOnlyForAnOfferedUpdateWithALink)
{
    struct Case
    {
        const char* name;
        UpdateChecker::Result result;
        bool opens;
    };

    // The click opens the download only when an update is offered and its link is non-empty; an
    // up-to-date or failed result never opens it, even when it carries a link.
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
        EXPECT_EQ (status::clickOpensDownload (c.result), c.opens) << "click opens download";
    }
}

TEST (UpdateStatus, OpeningTheDownloadFallsBackToTheDownloadPage)
{
    std::vector<juce::String> launched;
    // setLauncher returns the launcher it replaces. The lambda records each URL and reports
    // success, so no browser opens during the test.
    auto previous = zuvo::update::browser::setLauncher (
        [&] (const juce::String& url)
        {
            launched.push_back (url);
            return true;
        });

    // Only a plain web link passes through unchanged. Links with a shell-style substitution, a
    // file scheme or a script scheme fall back to kDownloadPage, whose raw pointers stay valid
    // because the string outlives the array.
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
        status::openDownload (makeResult (true, false, "1.2.0", "", c.url), kDownloadPage);
        // Exactly one launch per call: the fallback replaces the link rather than being tried
        // after it.
        ASSERT_EQ (launched.size(), 1u) << "launches";
        EXPECT_EQ (launched[0], juce::String (c.expected)) << "launched URL";
    }

    // Puts back the launcher that was in place before this test, so later tests do not inherit the
    // recording one.
    zuvo::update::browser::setLauncher (std::move (previous));
}

} // namespace
