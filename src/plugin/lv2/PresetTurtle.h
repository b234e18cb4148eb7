#pragma once

#include "FactoryPresetTable.h"

#include <functional>
#include <string>

/** The factory presets as LV2 hosts find them: one preset per table entry and plug-in, all in
    the bundle's presets file, each named in its manifest. */
namespace zuvo::lv2::presets
{
inline constexpr const char* kFileName = "presets.ttl";

/** The preset's URI for one of the plug-ins (uri::stereo or uri::mono). Made from its name, so
    that a session that remembers it finds it again. */
std::string uriOf (const char* plugin, const engine::FactoryPreset& preset);

/** The manifest's statements of the presets: what each is, which plug-in it applies to, its label
    and the file with the rest. Written with the prefixes lv2:, pset: and rdfs:. */
std::string manifestStatements();

/** The presets file. Each preset holds its port values, in the ports' units, and the plug-in's
    state block under the wrapper's state key, so that a host applies it as it restores a saved
    state: the block first (the meter mode and everything else), then the ports. stateInBase64
    gives the block of a preset. */
std::string presetFile (const std::function<std::string (const engine::FactoryPreset&)>& stateInBase64);
} // namespace zuvo::lv2::presets
