#pragma once

#include "ParameterIds.h"
#include "Voicing.h"

#include <array>
#include <string_view>

namespace zuvo::engine
{
/** The units value texts end in, UTF-8: the parameter table, the LV2 description and the
    renderer's reading of typed values all take them from here. */
namespace units
{
inline constexpr const char* decibels = "dB";
inline constexpr const char* milliseconds = "ms";
inline constexpr const char* microseconds = "\xc2\xb5s";
inline constexpr const char* percent = "%";
} // namespace units

/** How a parameter shows its value: each kind ends in a space and the parameter's unit. */
enum class ValueText
{
    unit, // the value with a fixed number of decimals
    microseconds, // the nearest whole number
    percent, // the proportion as a whole percentage
    choice, // the choice's name
    toggle // the framework's on/off
};

/** One parameter as the host sees it, in plain units. */
struct ParameterInfo
{
    const char* id;
    const char* name;
    ValueText text;
    float minimum;
    float maximum;
    float step;
    float skew; // the framework's skew: 1 is linear, 0.5 puts the middle of travel at a quarter of the range
    float defaultValue;
    const char* unit; // as the value text prints it, UTF-8; empty for choices and switches
    int decimals;
};

/** The eight parameters in host order, which saved sessions rely on: the one table the
    parameter layout and every other description of the parameters are made from. */
inline constexpr std::array<ParameterInfo, 8> kParameters { {
    { ids::input,
      "Input",
      ValueText::unit,
      0.0f,
      60.0f,
      0.1f,
      1.0f,
      zuvocomp::drav.defaultInputDb,
      units::decibels,
      1 },
    { ids::output,
      "Output",
      ValueText::unit,
      -24.0f,
      24.0f,
      0.1f,
      1.0f,
      zuvocomp::drav.defaultOutputDb,
      units::decibels,
      1 },
    { ids::attack,
      "Attack",
      ValueText::microseconds,
      20.0f,
      800.0f,
      1.0f,
      0.5f,
      zuvocomp::drav.defaultAttackUs,
      units::microseconds,
      0 },
    { ids::release,
      "Release",
      ValueText::unit,
      50.0f,
      1100.0f,
      1.0f,
      0.5f,
      zuvocomp::drav.defaultReleaseMs,
      units::milliseconds,
      0 },
    { ids::ratio,
      "Ratio",
      ValueText::choice,
      0.0f,
      static_cast<float> (kRatioChoices.size() - 1),
      1.0f,
      1.0f,
      0.0f,
      "",
      0 },
    { ids::mix, "Mix", ValueText::percent, 0.0f, 1.0f, 0.001f, 1.0f, 1.0f, units::percent, 0 },
    { ids::trim, "Auto Trim", ValueText::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "", 0 },
    { ids::active, "In", ValueText::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "", 0 },
} };

/** The table entry with this ID, or null. */
constexpr const ParameterInfo* findParameterInfo (std::string_view id) noexcept
{
    for (const auto& info : kParameters)
        if (id == info.id)
            return &info;
    return nullptr;
}
} // namespace zuvo::engine
