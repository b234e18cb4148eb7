#include "StateFormat.h"

#include "NumberText.h"
#include "ParameterIds.h"
#include "XmlText.h"

#include <cmath>

namespace zuvo::engine::state
{
namespace
{
juce::ValueTree findParamChild (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == id)
            return child;
    return {};
}
} // namespace

std::unique_ptr<juce::XmlElement> readBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != envelopeMagic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return {};

    // The framework steps over a multi-byte character by its lead byte alone, so a damaged
    // one just before the end would walk the parser off the end of the text.
    const auto* utf8 = static_cast<const char*> (data) + 8;
    const int numBytes = juce::jmin (sizeInBytes - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (utf8, numBytes))
        return {};

    // Checked as the framework's parser will read it: up to the first zero, as re-encoded.
    const auto text = juce::String::fromUTF8 (utf8, numBytes);
    if (! xmltext::isReadableText (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return {};

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty())
        return {};

    // The framework's parser accepts a document that stops in the middle of the root tag;
    // a complete one ends with the root closed.
    const auto end = text.trimEnd();
    const bool closed =
        end.endsWith ("</" + xml->getTagName() + ">") || (xml->getNumChildElements() == 0 && end.endsWith ("/>"));
    return closed ? std::move (xml) : nullptr;
}

juce::ValueTree readTree (const void* data, int sizeInBytes, const juce::Identifier& rootType)
{
    const auto xml = readBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootType.toString()))
        return {};

    return juce::ValueTree::fromXml (*xml);
}

juce::ValueTree canonical (const juce::ValueTree& loaded,
                           const juce::ValueTree& current,
                           const std::map<juce::String, float>& defaults)
{
    const juce::Identifier meterMode { ids::meterMode };

    juce::ValueTree result (loaded.getType());
    result.copyPropertiesFrom (loaded, nullptr);

    // The editor reads the meter mode as a small integer; anything else means the default.
    if (result.hasProperty (meterMode))
        result.setProperty (meterMode, stateValue (result.getProperty (meterMode)) == 1.0 ? 1 : 0, nullptr);

    for (const auto& child : loaded)
        if (defaults.count (child.getProperty ("id").toString()) == 0)
            result.appendChild (child.createCopy(), nullptr);

    for (const auto& [id, defaultValue] : defaults)
    {
        juce::ValueTree chosen;
        for (const auto& child : loaded)
        {
            const auto& value = child.getProperty ("value");
            if (child.hasType ("PARAM") && child.getProperty ("id").toString() == id
                && (value.isVoid() || std::isfinite (stateValue (value))))
                chosen = child;
        }

        if (! chosen.isValid())
            chosen = findParamChild (current, id);

        // Always a number: the state object only ever updates a value that is present, and
        // text that reads as one number now could read as another once written out again.
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", id, nullptr);
        const auto& value = chosen.getProperty ("value");
        param.setProperty ("value", value.isVoid() ? static_cast<double> (defaultValue) : stateValue (value), nullptr);
        result.appendChild (param, nullptr);
    }

    return result;
}
} // namespace zuvo::engine::state
