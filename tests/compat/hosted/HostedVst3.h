#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The built VST3 loaded through the framework's plug-in hosting, and the state calls a host on
    that hosting makes: its session state, the component state inside it, preset files. */
namespace zuvo::test::compat::hosted
{
class HostedVst3
{
public:
    HostedVst3();

    bool isLoaded() const noexcept { return instance != nullptr; }
    juce::AudioPluginInstance& plugin() const noexcept { return *instance; }
    juce::String error;

    /** The host's session state: the framework's envelope around the component's state (and the
        controller's), as a host on this hosting stores it. */
    juce::MemoryBlock sessionState() const;
    void restoreSessionState (const juce::MemoryBlock& session);

    /** A session state whose component state is these bytes, as the component wrote them. */
    static juce::MemoryBlock sessionWithComponentState (const juce::MemoryBlock& componentState);

    /** The component state inside a session state; empty when there is none. */
    static juce::MemoryBlock componentStateOf (const juce::MemoryBlock& session);

    /** The state block at the start of a component state, without what the format's wrapper adds
        after it; empty when it starts with no block. */
    static juce::MemoryBlock leadingStateBlock (const juce::MemoryBlock& componentState);

    /** The class ID a .vstpreset written by the host for this plug-in names. */
    juce::String classId() const;

    /** Loads a .vstpreset file's bytes as a host does; false when the host refuses them. */
    bool loadPresetFile (const juce::MemoryBlock& file) const;

private:
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace zuvo::test::compat::hosted
