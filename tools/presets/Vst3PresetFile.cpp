/*
 * Builds a .vstpreset in memory: a 48-byte header, then the component state, then a one-entry
 * chunk list. The list names the state at offset 48 with its size; for a 100-byte state, the
 * header's list offset is 148. JUCE's writeInt and writeInt64 write little-endian.
 */
#include "Vst3PresetFile.h"

namespace zuvo::presets
{
juce::MemoryBlock makeVst3Preset (const juce::String& classId, const juce::MemoryBlock& componentState)
{
    jassert (classId.length() == 32 && classId.containsOnly ("0123456789ABCDEFabcdef"));

    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto stateSize = static_cast<juce::int64> (componentState.getSize());

    juce::MemoryBlock file;
    juce::MemoryOutputStream out (file, false);
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerSize + stateSize);

    out.write (componentState.getData(), componentState.getSize());

    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 (stateSize);
    out.flush();
    return file;
}
} // namespace zuvo::presets
