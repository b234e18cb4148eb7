#pragma once

#include "UpdateChecker.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** How the update check shows itself in the editor's status link, kept apart from the
    editor so that every text, colour and click decision can be checked without a window. */
namespace updatestatus
{
/** The two inks of the status link: quiet for every state, alert for an offered update. */
struct Inks
{
    juce::Colour muted;
    juce::Colour alert;
};

struct Status
{
    juce::String text;
    juce::Colour colour;
    std::optional<juce::String> tooltip; // empty: leave the link's tooltip as it is
};

Status opened (const Inks&);
Status checking (const Inks&);
Status forResult (const UpdateChecker::Result&, const Inks&);

/** The AUTO toggle's tooltip. */
juce::String autoCheckTooltip();

/** Shows a status on any link offering setStatus (text, colour) and setTooltip. */
template <typename Link>
void show (Link& link, const Status& status)
{
    link.setStatus (status.text, status.colour);

    if (status.tooltip.has_value())
        link.setTooltip (*status.tooltip);
}

/** A click on the link opens the offered download rather than checking again. */
bool clickOpensDownload (const UpdateChecker::Result& lastResult);

/** Opens the result's download link, or downloadPage when that link is not a safe https URL. */
bool openDownload (const UpdateChecker::Result& lastResult, const juce::String& downloadPage);

/** Starts a check unless one is running. The result reaches apply (owner, result) on the
    message thread, and only while the owner still exists: the handler keeps nothing but a
    weak reference to it. apply is a member function pointer or a capture-less callable. */
template <typename Owner, typename Apply>
bool startCheck (UpdateChecker& checker, Owner& owner, const juce::String& runningVersion, Apply apply)
{
    if (checker.isThreadRunning())
        return false;

    checker.currentVersion = runningVersion;
    checker.onResult = [safeOwner = juce::Component::SafePointer<Owner> (&owner), apply] (UpdateChecker::Result r)
    {
        if (auto* o = safeOwner.getComponent())
            std::invoke (apply, *o, r);
    };

    return checker.startThread (juce::Thread::Priority::background);
}
} // namespace updatestatus
