#include "FactoryPresets.h"
#include "ProcessorFixture.h"
#include "StateFormat.h"

#include <gtest/gtest.h>

using namespace zuvo::test;
using zuvo::engine::kFactoryPresets;
using zuvo::engine::kParameters;

TEST (FactoryPresets, EachLoadsIntoAProcessorWithItsTableValues)
{
    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto block = zuvo::engine::factoryPresetState (preset);
        ASSERT_NE (zuvo::engine::state::readBlock (block.getData(), static_cast<int> (block.getSize())), nullptr)
            << "the strict reader takes it";

        // Every value starts at the end of its range furthest from the preset's, and the meter on
        // output level, so a value the block left out or misplaced would show.
        ZuvoCompAudioProcessor p;
        for (size_t i = 0; i < kParameters.size(); ++i)
        {
            const auto& info = kParameters[i];
            const bool nearTop = preset.values[i] - info.minimum > info.maximum - preset.values[i];
            setParameter (p, info.id, nearTop ? info.minimum : info.maximum);
        }
        p.apvts.state.setProperty ("meterMode", 1, nullptr);

        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (static_cast<int> (p.apvts.state.getProperty ("meterMode", -1)), 0);

        for (size_t i = 0; i < kParameters.size(); ++i)
            EXPECT_NEAR (
                p.apvts.getRawParameterValue (kParameters[i].id)->load(), preset.values[i], kParameters[i].step * 0.01f)
                << kParameters[i].id;
    }
}

TEST (FactoryPresets, FoundByNameInAnyLetterCase)
{
    const auto& first = kFactoryPresets.front();
    EXPECT_EQ (zuvo::engine::findFactoryPreset (first.name), &first);
    EXPECT_EQ (zuvo::engine::findFactoryPreset (juce::String (first.name).toUpperCase()), &first);
    EXPECT_EQ (zuvo::engine::findFactoryPreset (juce::String (first.name).toLowerCase()), &first);

    for (const char* unknown : { "", "Vocal", "Vocal Levelling ", "no such preset" })
        EXPECT_EQ (zuvo::engine::findFactoryPreset (unknown), nullptr) << '"' << unknown << '"';
}
