#include "UpdateFooter.h"

#include "UpdatePreferences.h"
#include "UpdateStatus.h"
#include "ZuvoVersion.h"

namespace zuvo::editor
{
namespace
{
namespace status = update::status;
namespace prefs = update::prefs;
} // namespace

UpdateFooter::UpdateFooter (juce::Component& window, StatusInks inksToUse)
    : inks (inksToUse),
      prefs (prefs::open())
{
    const bool canCheck = updateChecker.hasServer();

    window.addChildComponent (statusLink);
    statusLink.setVisible (canCheck);
    showStatus (statusLink, status::opened(), inks);
    statusLink.onClick = [this]
    {
        if (status::clickOpensDownload (lastResult))
            status::openDownload (lastResult, updateChecker.getDownloadPageUrl());
        else
            startUpdateCheck();
    };

    autoCheckButton.setTooltip (status::autoCheckTooltip());
    autoCheckButton.setToggleState (prefs::isAutoCheckOn (*prefs), juce::dontSendNotification);
    autoCheckButton.onClick = [this]
    {
        // Takes effect with the next window; saved at once so a host crash does not lose it.
        prefs::storeAutoCheck (*prefs, autoCheckButton.getToggleState());
    };
    window.addChildComponent (autoCheckButton);
    autoCheckButton.setVisible (canCheck);
}

void UpdateFooter::windowOpened()
{
    if (updateChecker.hasServer() && autoCheckButton.getToggleState())
        startUpdateCheck();
}

void UpdateFooter::startUpdateCheck()
{
    if (! updateChecker.hasServer())
        return;

    showStatus (statusLink, status::checking(), inks);
    // A check already running will report; the result reaches this footer only while it exists.
    startCheck (updateChecker, *this, zuvo::version, &UpdateFooter::applyUpdateResult);
}

void UpdateFooter::applyUpdateResult (const UpdateChecker::Result& result)
{
    lastResult = result;
    showStatus (statusLink, status::forResult (result), inks);
}

void UpdateFooter::place (const EditorLayout& layout)
{
    statusLink.setBounds (layout.statusLink);
    autoCheckButton.setBounds (layout.autoCheck);
}
} // namespace zuvo::editor
