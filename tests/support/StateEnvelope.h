#pragma once

#include <juce_core/juce_core.h>

namespace zuvo::test
{
/** A state block as the framework writes it: "VC2!", the text's length, the text, a zero. */
inline juce::MemoryBlock stateEnvelope (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xml.getNumBytesAsUTF8()));
    out << xml;
    out.writeByte (0);
    out.flush();
    return block;
}
} // namespace zuvo::test
