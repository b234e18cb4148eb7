#pragma once

#include "FixtureList.h"

#include <vector>

/** The fixture writer's parts, one per way a state leaves the plug-in. Each appends what it wrote
    to the list and its failures to the folder's problems. */
namespace zuvo::test::compat::writer
{
/** State blocks as the processor writes them: defaults, every parameter moved, ratio ALL, the
    range ends, a block without the meter mode. */
void writeProcessorStates (Folder& folder, std::vector<Entry>& list);

/** A state saved by the renderer's --save-state. */
void writeRendererState (Folder& folder, std::vector<Entry>& list, const juce::File& renderer);

/** One factory preset file, copied as the build ships it. */
void writeShippedPreset (Folder& folder, std::vector<Entry>& list, const juce::File& presetFolder);

/** The stereo and the mono plug-in's state folders, saved through lilv after a host set them up. */
void writeLv2States (Folder& folder, std::vector<Entry>& list);

/** The golden renders; replacing those a version has only for a deliberate change of sound. */
void writeGoldenRenders (Folder& folder, bool replace);

/** The identities hosts keep in sessions: parameter IDs, order and ranges, the state's names, the
    LV2 URIs, ports and presets. */
void writeIdentities (Folder& folder);

/** A state saved through lilv from the LV2 build on the framework's own client, found at lv2Path. */
void writeEarlierLv2State (Folder& folder,
                           std::vector<Entry>& list,
                           const juce::String& lv2Path,
                           const juce::String& uri);

/** What a re-save by the writing version gives for a state block: the same file when loading and
    saving again changes nothing, else a file of its own beside it. */
juce::String resavedBlock (Folder& folder, const juce::String& file, const juce::MemoryBlock& block);
} // namespace zuvo::test::compat::writer
