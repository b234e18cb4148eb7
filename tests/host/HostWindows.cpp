// Reaching the display and the event loop's descriptor needs the framework's X11 declarations,
// which bring X11's macros with them; this file keeps them away from the tests.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostedPlugin.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <memory>

namespace zuvo::test
{
bool settleHostWindows (int timeoutMs)
{
    auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowing != nullptr ? windowing->getDisplay() : nullptr;
    if (display == nullptr)
        return true;

    auto& x11 = *juce::X11Symbols::getInstance();
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    // A second pass for windows the first pass's callbacks moved.
    for (int pass = 0; pass < 2; ++pass)
    {
        {
            // Every request so far answered, and its events read into the display's queue ...
            juce::XWindowSystemUtilities::ScopedXLock lock;
            x11.xSync (display, False);
        }
        // ... which the framework drains only when the connection is readable, and that data
        // has just been read.
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11.xConnectionNumber (display));

        // Callbacks run in the order they were posted: once this one has run, so have those the
        // events posted.
        auto reached = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([reached] { reached->store (true); });
        while (! reached->load())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            pumpMessages (2);
        }
    }
    return true;
}
} // namespace zuvo::test
