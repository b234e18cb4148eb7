#pragma once

#include "Lv2Host.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>

/** LV2 state as a host on lilv keeps it in a session: a folder with the state's Turtle and a
    manifest naming it. */
namespace zuvo::test::compat::lv2state
{
constexpr const char* kStateFileName = "state.ttl";

/** What lilv needs to reach one instance, whichever world it was loaded in. */
struct Target
{
    LilvWorld* world;
    lv2::UridMap& urids;
    const LilvPlugin* plugin;
    LilvInstance* instance;
    const LV2_Feature* const* features;
};

/** The host's value of an input control port by symbol; null for a port it has none for. */
using PortValue = std::function<const float*(const char* symbol)>;

/** Saves the instance's state and the host's port values into the folder, as a host saves a
    session's plug-in state; false with the reason in error. */
bool save (const Target& target, const PortValue& portValue, const juce::File& folder, std::string& error);

struct Restored
{
    bool loaded = false; // lilv could read the file
    std::map<std::string, float> ports; // every port value the state held, by symbol, as lilv handed them to the host
};

/** Restores a saved state file into the instance as a host does: the plug-in's own state, then the
    port values handed to the host. */
Restored restore (const Target& target, const juce::File& stateFile);
} // namespace zuvo::test::compat::lv2state
