#include "ParameterText.h"

#include "NumberText.h"
#include "ParameterTable.h"

#include <cmath>

namespace zuvo::render
{
namespace
{
const juce::String microseconds { juce::CharPointer_UTF8 (zuvo::engine::units::microseconds) };

using zuvo::engine::readLeadingNumber;

juce::String unitOf (const juce::RangedAudioParameter& parameter)
{
    return readLeadingNumber (parameter.getText (parameter.getDefaultValue(), 1024)).rest;
}

bool isSwitchText (const juce::String& text)
{
    static const juce::StringArray accepted { "on", "off", "yes", "no", "true", "false", "1", "0" };
    return accepted.contains (text.trim(), true);
}

juce::Result checkNumberText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto id = parameter.getParameterID();
    const auto number = readLeadingNumber (text);
    const auto unit = unitOf (parameter);

    if (! number.found)
        return juce::Result::fail ("--" + id + ": \"" + text + "\" is not a number");

    const bool unitMatches = number.rest.isEmpty() || number.rest.equalsIgnoreCase (unit)
                             || (unit == microseconds && number.rest.equalsIgnoreCase ("us"));
    if (! unitMatches)
        return juce::Result::fail ("--" + id + ": \"" + text + "\" has the unit \"" + number.rest + "\", expected "
                                   + (unit.isEmpty() ? juce::String ("a plain number") : "\"" + unit + "\" or none"));

    // Both ends in the units the user types, taken from the parameter's own texts.
    const auto low = readLeadingNumber (parameter.getText (0.0f, 1024)).value;
    const auto high = readLeadingNumber (parameter.getText (1.0f, 1024)).value;
    const auto slack = 1.0e-9 * juce::jmax (1.0, std::abs (high - low));
    if (number.value < juce::jmin (low, high) - slack || number.value > juce::jmax (low, high) + slack)
        return juce::Result::fail ("--" + id + ": " + text.trim() + " is outside " + parameter.getText (0.0f, 1024)
                                   + " .. " + parameter.getText (1.0f, 1024));

    return juce::Result::ok();
}
} // namespace

juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
                return ranged;

    return nullptr;
}

juce::Result setParameterFromText (juce::AudioProcessor& processor, const juce::String& id, const juce::String& text)
{
    auto* parameter = findParameter (processor, id);
    if (parameter == nullptr)
    {
        juce::StringArray known;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                known.add (ranged->getParameterID());

        return juce::Result::fail ("unknown parameter \"" + id + "\" (known: " + known.joinIntoString (", ") + ")");
    }

    auto textToRead = text.trim();

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        const auto index = choice->choices.indexOf (textToRead, true);
        if (index < 0)
            return juce::Result::fail ("--" + id + ": \"" + text + "\" is not one of "
                                       + choice->choices.joinIntoString (", "));

        textToRead = choice->choices[index];
    }
    else if (parameter->isBoolean())
    {
        if (! isSwitchText (textToRead))
            return juce::Result::fail ("--" + id + ": \"" + text
                                       + "\" is not a switch setting (on/off, true/false, 1/0)");
    }
    else
    {
        const auto check = checkNumberText (*parameter, textToRead);
        if (check.failed())
            return check;
    }

    parameter->setValueNotifyingHost (parameter->getValueForText (textToRead));
    return juce::Result::ok();
}

juce::String describeSettings (juce::AudioProcessor& processor)
{
    juce::StringArray parts;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parts.add (ranged->getParameterID() + " " + ranged->getCurrentValueAsText());

    return parts.joinIntoString (", ");
}

juce::String describeParameterUsage (const juce::RangedAudioParameter& parameter)
{
    const auto defaultText = parameter.getText (parameter.getDefaultValue(), 1024);
    juce::String accepted;

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        accepted = choice->choices.joinIntoString (" | ");
    else if (parameter.isBoolean())
        accepted = "on | off";
    else
        accepted = parameter.getText (0.0f, 1024) + " .. " + parameter.getText (1.0f, 1024);

    return parameter.getName (64) + ": " + accepted + " (default " + defaultText + ")";
}
} // namespace zuvo::render
