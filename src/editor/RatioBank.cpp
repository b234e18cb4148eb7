#include "RatioBank.h"

#include "ParameterIds.h"
#include "PluginProcessor.h"

namespace zuvo::editor
{
namespace
{
/** The bank's one text of its own: only ALL, the last button, needs explaining. */
constexpr const char* allTooltip = "Tutti i tasti premuti insieme: compressione esagerata e sporca.";
} // namespace

RatioBank::RatioBank (juce::Component& window, juce::AudioProcessorValueTreeState& state)
{
    // The buttons never latch by themselves: a click only asks the parameter to change, and
    // the lit button is always redrawn from the parameter, so automation shows as clicks do.
    for (const auto& name : engine::ratioNames())
    {
        auto* button = new juce::ToggleButton (name);
        const int index = ratioButtons.size();
        button->setClickingTogglesState (false);
        button->onClick = [this, index]
        {
            if (ratioAttachment != nullptr)
                ratioAttachment->setValueAsCompleteGesture ((float) index);
        };
        ratioButtons.add (button);
        window.addAndMakeVisible (button);
    }
    if (auto* all = ratioButtons.getLast())
        all->setTooltip (allTooltip);

    if (auto* ratio = state.getParameter (engine::ids::ratio))
    {
        ratioAttachment = std::make_unique<juce::ParameterAttachment> (
            *ratio,
            [this] (float value)
            {
                const auto lit = juce::roundToInt (value);
                for (int i = 0; i < ratioButtons.size(); ++i)
                    ratioButtons.getUnchecked (i)->setToggleState (i == lit, juce::dontSendNotification);
            },
            nullptr);
        ratioAttachment->sendInitialUpdate();
    }
}

void RatioBank::place (const EditorLayout& layout)
{
    for (int i = 0; i < ratioButtons.size(); ++i)
        ratioButtons.getUnchecked (i)->setBounds (layout.ratioButtons[(size_t) i]);
}
} // namespace zuvo::editor
