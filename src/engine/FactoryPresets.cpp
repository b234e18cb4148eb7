#include "FactoryPresets.h"

#include "PluginProcessor.h"

namespace zuvo::engine
{
const FactoryPreset* findFactoryPreset (const juce::String& name) noexcept
{
    for (const auto& preset : kFactoryPresets)
        if (name.equalsIgnoreCase (preset.name))
            return &preset;
    return nullptr;
}

juce::MemoryBlock factoryPresetState (const FactoryPreset& preset)
{
    // Made by the processor itself, so a preset is exactly what a host saves with those settings.
    ZuvoCompAudioProcessor processor;
    for (size_t i = 0; i < kParameters.size(); ++i)
    {
        auto* parameter = processor.apvts.getParameter (kParameters[i].id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (preset.values[i]));
    }
    // The meter on gain reduction, said outright: a block without the mode would leave it to
    // whoever reads it.
    processor.setMeterMode (0);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace zuvo::engine
