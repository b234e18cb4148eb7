#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>

/** The saved state: the framework's binary envelope ("VC2!", the text's length, UTF-8 XML,
    a zero) around the state tree, and the canonical form a loaded tree is reduced to. */
namespace zuvo::engine::state
{
constexpr juce::uint32 envelopeMagic = 0x21324356; // "VC2!"

/** The XML inside a state block, or null when the block is damaged: wrong magic, a length of
    zero, text that is not valid UTF-8, text that fails isReadableText, XML that does not parse,
    or a document cut off before its root closes (the framework's own reader would take that as
    a good state). A length longer than the block is clipped to it, as that reader does. Ends
    in time linear in the block's size, whatever it holds. */
std::unique_ptr<juce::XmlElement> readBlock (const void* data, int sizeInBytes);

/** The state tree a block holds, if it is one of ours (root tag rootType, any letter case);
    an invalid tree when the block is refused. */
juce::ValueTree readTree (const void* data, int sizeInBytes, const juce::Identifier& rootType);

/** The loaded tree reduced to what a saved state holds: its own properties, one PARAM per
    parameter and any children that name no parameter.

    The state object would otherwise apply every child naming a parameter in turn, whatever
    its tag, duplicates and values that are not numbers included, and then save a tree that
    no longer matches the values. Of several PARAMs for one parameter the last usable one
    counts, as it would have; one without a value means the default; a parameter with none
    keeps its value in current. The meter mode becomes 0 or 1. defaults maps every
    parameter ID to its default plain value. */
juce::ValueTree canonical (const juce::ValueTree& loaded,
                           const juce::ValueTree& current,
                           const std::map<juce::String, float>& defaults);
} // namespace zuvo::engine::state
