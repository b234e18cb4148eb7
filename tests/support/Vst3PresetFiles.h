#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// For the programs that host the built VST3 through the framework's hosting: a preset file as
// such a host reads and writes it.
namespace zuvo::test::vst3
{
/** Runs a call on the hosting's VST3 side of an instance, through which a host reads and writes
    preset files; that object lives only as long as the visit. False when there is none. */
inline bool withClient (juce::AudioPluginInstance& instance,
                        const std::function<void (const juce::ExtensionsVisitor::VST3Client&)>& call)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            (*call) (client);
            visited = true;
        }
        const std::function<void (const VST3Client&)>* call = nullptr;
        bool visited = false;
    } visitor;
    visitor.call = &call;
    instance.getExtensions (visitor);
    return visitor.visited;
}

/** The instance's state as the host writes it into a preset file; empty when it has no VST3 side. */
inline juce::MemoryBlock presetWrittenByTheHost (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock preset;
    withClient (instance, [&] (const auto& client) { preset = client.getPreset(); });
    return preset;
}

/** Loads a preset file's contents as a host does; false when the host refuses it. */
inline bool loadPresetAsTheHost (juce::AudioPluginInstance& instance, const juce::MemoryBlock& file)
{
    bool loaded = false;
    withClient (instance, [&] (const auto& client) { loaded = client.setPreset (file); });
    return loaded;
}
} // namespace zuvo::test::vst3
