/*
 * Hosts the built VST3 bundle through the framework's VST3PluginFormat and passes its
 * session-state and preset calls on to the instance. Static helpers build and unpack the XML
 * envelope that hosting wraps a component state in. Another cuts the leading state block out of a
 * component state. The constructor leaves instance null on failure, and the other members
 * dereference it, so callers check isLoaded first.
 */
#include "HostedVst3.h"

#include "Vst3PresetFiles.h"

namespace zuvo::test::compat::hosted
{
namespace
{
constexpr const char* kEnvelopeTag = "VST3PluginState"; // the framework's hosting writes these names
constexpr const char* kComponentTag = "IComponent";
} // namespace

HostedVst3::HostedVst3()
    : format (std::make_unique<juce::VST3PluginFormat>())
{
    juce::OwnedArray<juce::PluginDescription> found;
    // Only the first plug-in found in the bundle is used, at 48 kHz and a 512-sample block.
    format->findAllTypesForFile (found, ZUVO_VST3_BUNDLE);
    if (found.isEmpty())
    {
        error = "no plug-in in " + juce::String (ZUVO_VST3_BUNDLE);
        return;
    }
    instance = format->createInstanceFromDescription (*found[0], 48000.0, 512, error);
}

juce::MemoryBlock HostedVst3::sessionState() const
{
    juce::MemoryBlock session;
    instance->getStateInformation (session);
    return session;
}

void HostedVst3::restoreSessionState (const juce::MemoryBlock& session)
{
    instance->setStateInformation (session.getData(), static_cast<int> (session.getSize()));
}

juce::MemoryBlock HostedVst3::sessionWithComponentState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement envelope (kEnvelopeTag);
    // Only the component child is written, base64 encoded, so restoreSessionState takes these
    // bytes as if a host had saved them.
    envelope.createNewChildElement (kComponentTag)->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock session;
    juce::AudioProcessor::copyXmlToBinary (envelope, session);
    return session;
}

juce::MemoryBlock HostedVst3::componentStateOf (const juce::MemoryBlock& session)
{
    juce::MemoryBlock component;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (session.getData(), static_cast<int> (session.getSize()));
    // Returns empty when the bytes aren't the framework's XML, the root has another tag, or no
    // component child exists.
    if (xml != nullptr && xml->hasTagName (kEnvelopeTag))
        if (const auto* child = xml->getChildByName (kComponentTag))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

juce::MemoryBlock HostedVst3::leadingStateBlock (const juce::MemoryBlock& componentState)
{
    const auto* bytes = static_cast<const char*> (componentState.getData());
    // Nine bytes is the least that can hold a block: 8 header bytes and 1 more.
    if (componentState.getSize() < 9 || std::memcmp (bytes, "VC2!", 4) != 0)
        return {};
    // The block is 8 header bytes, plus the little-endian length read at offset 4, plus 1. A
    // length of 100 gives 109 bytes, and a size past the data gives empty.
    const auto size = 8u + juce::ByteOrder::littleEndianInt (bytes + 4) + 1u;
    return size <= componentState.getSize() ? juce::MemoryBlock (bytes, size) : juce::MemoryBlock();
}

juce::String HostedVst3::classId() const
{
    const auto preset = vst3::presetWrittenByTheHost (*instance);
    // A .vstpreset starts "VST3", a version, then the class ID as 32 characters.
    if (preset.getSize() < 40)
        return {};
    // The class ID starts at byte 8 and is 32 characters long, so anything under 40 bytes returns
    // empty.
    return juce::String (static_cast<const char*> (preset.getData()) + 8, 32);
}

bool HostedVst3::loadPresetFile (const juce::MemoryBlock& file) const
{
    return vst3::loadPresetAsTheHost (*instance, file);
}
} // namespace zuvo::test::compat::hosted
