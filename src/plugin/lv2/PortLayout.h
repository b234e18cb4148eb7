#pragma once

#include "ParameterTable.h"

#include <cmath>
#include <cstdint>
#include <optional>

/** What the LV2 description promises and the wrapper keeps: the plug-ins' identities, their
    ports, and how a port's value becomes a parameter's. The description's generator and the
    wrapper both read it from here, so they cannot disagree. */
namespace zuvo::lv2
{
namespace uri
{
inline constexpr const char* stereo = ZUVO_LV2_URI;
inline constexpr const char* mono = ZUVO_LV2_MONO_URI;
inline constexpr const char* ui = ZUVO_LV2_URI ":ui";
inline constexpr const char* stateKey = ZUVO_LV2_URI ":state"; // the state block, as an atom:Chunk

/** The key under which the earlier build, on the framework's own LV2 client, kept its state: the
    same block, base64 text in the framework's dialect, as an atom:String. */
inline constexpr const char* earlierStateKey = "https://zuvo.example/plugins/comp-drav:StateString";
} // namespace uri

/** Port indices. The controls come first, in the parameter table's order, so both plug-ins have
    the same control indices and one UI serves them; then the host's bypass and the latency;
    then the audio inputs and outputs. */
inline constexpr uint32_t kNumControls = static_cast<uint32_t> (engine::kParameters.size());
inline constexpr uint32_t kEnabledPort = kNumControls;
inline constexpr uint32_t kLatencyPort = kNumControls + 1;
inline constexpr uint32_t kFirstAudioPort = kNumControls + 2;

constexpr uint32_t audioInputPort (int channel) noexcept
{
    return kFirstAudioPort + static_cast<uint32_t> (channel);
}

constexpr uint32_t audioOutputPort (int numChannels, int channel) noexcept
{
    return kFirstAudioPort + static_cast<uint32_t> (numChannels + channel);
}

constexpr uint32_t numPorts (int numChannels) noexcept
{
    return kFirstAudioPort + static_cast<uint32_t> (2 * numChannels);
}

/** A proportion shows on its port as a percentage: hosts print units:pc values as they are. */
constexpr float portScale (const engine::ParameterInfo& info) noexcept
{
    return info.text == engine::ValueText::percent ? 100.0f : 1.0f;
}

constexpr float portValue (const engine::ParameterInfo& info, float plain) noexcept
{
    return plain * portScale (info);
}

/** The parameter's plain value for what a host put on its port, inside the parameter's range;
    nothing for NaN, which names no value. Infinities go to the nearer end, a switch is on above
    zero (lv2:toggled) and a choice is the nearest whole index. */
inline std::optional<float> plainFromPort (const engine::ParameterInfo& info, float value) noexcept
{
    if (std::isnan (value))
        return std::nullopt;

    if (info.text == engine::ValueText::toggle)
        return value > 0.0f ? info.maximum : info.minimum;

    auto plain = std::fmin (std::fmax (value / portScale (info), info.minimum), info.maximum);

    if (info.text == engine::ValueText::choice)
        plain = std::round (plain);

    return plain;
}
} // namespace zuvo::lv2
