#pragma once

#include "ParameterTable.h"

#include <array>
#include <string>
#include <string_view>

// Plain C++, so that programs describing the presets without running the processor (the LV2
// description's generator) read the same table.
namespace zuvo::engine
{
/** A starting point shipped with the plug-in. Hosts list it in their own preset browsers; loading
    one is an ordinary state load, so the plug-in's single program stays as it is. */
struct FactoryPreset
{
    const char* name; // what hosts list and the preset files are called
    const char* description; // one line
    std::array<float, kParameters.size()> values; // plain values in host order: ratio by choice index, mix 0 … 1
};

/** The one table of factory presets: the preset files of the plug-in formats and the renderer's
    --preset are made from it, and the README's list is checked against it. A preset's identity in
    the formats is its name, so a renamed preset is a new one to hosts. */
// clang-format off
inline constexpr std::array<FactoryPreset, 10> kFactoryPresets { {
    //                                                                              input  output attack release ratio  mix    trim  active
    { "Vocal Levelling",
      "Rides a lead vocal: gentle ratio, slow attack for the consonants, quick release",
                                                                                  { 12.0f,  3.0f, 400.0f, 180.0f, 0.0f, 1.0f,   1.0f, 1.0f } },
    { "Drum Bus Smash",
      "Every ratio button in: the whole kit pumps and spits",
                                                                                  { 16.0f,  8.0f, 120.0f, 120.0f, 4.0f, 1.0f,   1.0f, 1.0f } },
    { "Room Mics Crushed",
      "Room or overhead mics flattened so the ambience blooms between the hits",
                                                                                  { 27.0f, 17.0f,  20.0f,  60.0f, 4.0f, 1.0f,   1.0f, 1.0f } },
    { "Bass Evening",
      "Holds every note of a bass line at the same level without dulling the attack",
                                                                                  { 11.0f,  3.0f, 500.0f, 350.0f, 1.0f, 1.0f,   1.0f, 1.0f } },
    { "Parallel Drums",
      "Hard, fast compression blended half and half with the untouched kit",
                                                                                  { 22.0f,  8.0f,  80.0f,  90.0f, 3.0f, 0.5f,   1.0f, 1.0f } },
    { "Gentle Mix Bus",
      "A dB or two of glue on the whole mix, slow enough to keep the punch",
                                                                                  {  6.0f,  1.0f, 800.0f, 600.0f, 0.0f, 1.0f,   1.0f, 1.0f } },
    { "Peak Catcher",
      "Fastest attack at 20:1 touches only the peaks; no make-up gain",
                                                                                  {  6.0f,  0.0f,  20.0f,  80.0f, 3.0f, 1.0f,   1.0f, 1.0f } },
    { "Slow Breathing",
      "Long release that lets the sustain swell back up between phrases",
                                                                                  { 14.0f,  7.0f, 600.0f, 1100.0f, 2.0f, 1.0f,  1.0f, 1.0f } },
    { "Snare Crack",
      "Slow attack lets the stick through, fast release brings the body up",
                                                                                  { 13.0f,  4.0f, 800.0f, 100.0f, 2.0f, 1.0f,   1.0f, 1.0f } },
    { "Acoustic Guitar",
      "Evens out strumming while the pick attack stays clear",
                                                                                  {  9.0f,  2.0f, 300.0f, 400.0f, 1.0f, 1.0f,   1.0f, 1.0f } },
} };
// clang-format on

/** A character of a preset's name as it stands in an identifier: lower case, a hyphen for a space. */
constexpr char identifierCharacter (char c) noexcept
{
    if (c == ' ')
        return '-';
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

/** The preset's name as part of an identifier, such as the LV2 presets' URIs: "Drum Bus Smash"
    is "drum-bus-smash". */
inline std::string identifierOf (const FactoryPreset& preset)
{
    std::string identifier (preset.name);
    for (auto& c : identifier)
        c = identifierCharacter (c);
    return identifier;
}

namespace detail
{
constexpr bool onStep (const ParameterInfo& info, float value) noexcept
{
    const double steps = (static_cast<double> (value) - info.minimum) / info.step;
    const double nearest = static_cast<double> (static_cast<long long> (steps + 0.5));
    return steps - nearest < 1.0e-3 && nearest - steps < 1.0e-3;
}

constexpr bool inRangeAndOnStep (const FactoryPreset& preset) noexcept
{
    for (size_t i = 0; i < kParameters.size(); ++i)
    {
        const auto& info = kParameters[i];
        const float value = preset.values[i];
        if (value < info.minimum || value > info.maximum || ! onStep (info, value))
            return false;
    }
    return true;
}

// Preset names become file names on every platform and are typed on command lines.
constexpr bool usableName (std::string_view name) noexcept
{
    if (name.empty() || name.front() == ' ' || name.back() == ' ')
        return false;
    for (const char c : name)
        if (! ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-'))
            return false;
    return true;
}

// Names that differ only in letter case, or in a space against a hyphen, would be one file on
// some systems and one identifier.
constexpr bool sameName (std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (identifierCharacter (a[i]) != identifierCharacter (b[i]))
            return false;
    return true;
}

constexpr bool tableIsUsable() noexcept
{
    for (size_t i = 0; i < kFactoryPresets.size(); ++i)
    {
        const auto& preset = kFactoryPresets[i];
        const std::string_view description (preset.description);
        if (! usableName (preset.name) || description.empty() || description.find ('\n') != std::string_view::npos
            || ! inRangeAndOnStep (preset))
            return false;
        for (size_t j = 0; j < i; ++j)
            if (sameName (preset.name, kFactoryPresets[j].name))
                return false;
    }
    return true;
}
} // namespace detail

static_assert (detail::tableIsUsable(),
               "every factory preset needs a unique file-safe name, a description, and values within "
               "each parameter's range on its step");
} // namespace zuvo::engine
