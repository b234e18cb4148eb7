#pragma once

#include "Lv2Host.h"
#include "ParameterTable.h"
#include "ProcessorFixture.h"
#include "RenderReference.h"
#include "StateFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zuvo::test::lv2
{
constexpr double kRate = 48000.0;

/** LV2 output against the renderer or the processor run in this program: the same code, so
    anything but rounding is a fault. */
constexpr float kAudioTolerance = 1.0e-6f;

/** Settings away from the defaults: as the renderer's options, as port values, and as the
    parameter's plain value. */
struct Setting
{
    const char* symbol;
    const char* renderOption;
    const char* renderText;
    float portValue;
    float plainValue;
};

inline const std::vector<Setting>& settings()
{
    static const std::vector<Setting> list {
        { "input", "--input", "40", 40.0f, 40.0f },   { "output", "--output", "-2", -2.0f, -2.0f },
        { "attack", "--attack", "90", 90.0f, 90.0f }, { "release", "--release", "700", 700.0f, 700.0f },
        { "ratio", "--ratio", "12", 2.0f, 2.0f },     { "mix", "--mix", "80", 80.0f, 0.8f },
    };
    return list;
}

inline juce::StringArray settingsAsOptions()
{
    juce::StringArray options;
    for (const auto& s : settings())
        options.addArray (juce::StringArray { s.renderOption, s.renderText });
    return options;
}

inline void applySettings (Plugin& plugin)
{
    for (const auto& s : settings())
        plugin.control (s.symbol) = s.portValue;
}

inline void applySettings (ZuvoCompAudioProcessor& processor)
{
    for (const auto& s : settings())
        setParameter (processor, s.symbol, s.plainValue);
}

inline juce::AudioBuffer<float> programme (int numChannels, double seconds = 1.0)
{
    return makeSignal (numChannels, static_cast<int> (kRate * seconds), kRate, 0.8f);
}

/** A state block as the processor writes it with the settings applied and the meter mode set. */
inline juce::MemoryBlock stateWithSettings (int meterMode)
{
    ZuvoCompAudioProcessor processor;
    applySettings (processor);
    processor.apvts.state.setProperty ("meterMode", meterMode, nullptr);
    return saveState (processor);
}

inline Plugin::StoredValue chunk (const char* key, const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    return { key, "http://lv2plug.in/ns/ext/atom#Chunk", { bytes, bytes + block.getSize() }, 0 };
}

/** The state tree in what the plug-in stored through its state interface; invalid if it stored
    no block of ours. */
inline juce::ValueTree storedTree (const std::vector<Plugin::StoredValue>& stored)
{
    for (const auto& value : stored)
        if (value.key == ZUVO_LV2_URI ":state")
            return engine::state::readTree (
                value.data.data(), static_cast<int> (value.data.size()), juce::Identifier ("ZUVOCOMP"));
    return {};
}

inline float storedParameter (const juce::ValueTree& tree, const char* id)
{
    return static_cast<float> (tree.getChildWithProperty ("id", id).getProperty ("value", -1.0e9));
}

/** The port value for a parameter's plain value, as the description declares the port: the same
    proportion of the port's range as of the parameter's. */
inline float portValueFor (int channels, const engine::ParameterInfo& info, float plain)
{
    auto& world = World::get();
    const auto* plugin = world.plugin (channels);
    auto* symbol = lilv_new_string (world.world(), info.id);
    const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
    lilv_node_free (symbol);
    if (port == nullptr)
        return std::nanf ("");

    LilvNode *minimum = nullptr, *maximum = nullptr;
    lilv_port_get_range (plugin, port, nullptr, &minimum, &maximum);
    const float low = lilv_node_as_float (minimum), high = lilv_node_as_float (maximum);
    lilv_node_free (minimum);
    lilv_node_free (maximum);
    return low + (plain - info.minimum) / (info.maximum - info.minimum) * (high - low);
}

/** The end of the parameter's range furthest from a value, so that a change shows. */
inline float awayFrom (const engine::ParameterInfo& info, float value)
{
    return value - info.minimum > info.maximum - value ? info.minimum : info.maximum;
}
} // namespace zuvo::test::lv2
