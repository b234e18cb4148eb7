#pragma once

#include "UpdateChecker.h"
#include "UpdateStatus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <type_traits>

/** The update status as the editor shows it: the status link's inks, and a check whose
    result reaches its window only while that window exists. */
namespace zuvo::editor
{
/** The two inks of the status link: quiet for every state, alert for an offered update. */
struct StatusInks
{
    juce::Colour muted;
    juce::Colour alert;

    juce::Colour forTone (update::status::Tone tone) const noexcept
    {
        return tone == update::status::Tone::alert ? alert : muted;
    }
};

/** Shows a status on any link offering setStatus (text, colour) and setTooltip. */
template <typename Link>
void showStatus (Link& link, const update::status::Status& status, const StatusInks& inks)
{
    link.setStatus (status.text, inks.forTone (status.tone));

    if (status.tooltip.has_value())
        link.setTooltip (*status.tooltip);
}

/** A weak reference to a component, or to any other class that declares itself
    weak-referenceable; either reads as null once the owner is gone. */
template <typename Owner>
auto weakReferenceTo (Owner& owner)
{
    if constexpr (std::is_base_of_v<juce::Component, Owner>)
        return juce::Component::SafePointer<Owner> (&owner);
    else
        return juce::WeakReference<Owner> (&owner);
}

/** Starts a check unless one is running. The result reaches apply (owner, result) on the
    message thread, and only while the owner still exists: the handler keeps nothing but a
    weak reference to it. apply is a member function pointer or a capture-less callable. */
template <typename Owner, typename Apply>
bool startCheck (UpdateChecker& checker, Owner& owner, const juce::String& runningVersion, Apply apply)
{
    if (checker.isThreadRunning())
        return false;

    checker.currentVersion = runningVersion;
    checker.onResult = [weakOwner = weakReferenceTo (owner), apply] (UpdateChecker::Result r)
    {
        if (Owner* o = weakOwner)
            std::invoke (apply, *o, r);
    };

    return checker.startThread (juce::Thread::Priority::background);
}
} // namespace zuvo::editor
