#pragma once

#include <algorithm>
#include <cmath>

/** The needle's movement per 33 ms tick. The meter component itself has no physics: the
    editor runs this on the values it takes from the audio thread. */
namespace zuvo::editor::meterballistics
{
constexpr int tickMs = 33; // the coefficients below are per tick of this length
constexpr float floorVu = -24.0f;
constexpr float ceilingVu = 4.0f;

/** Gain reduction falls fast and recovers slowly, like the needle of a gain-reduction meter
    on a hardware limiter; it snaps to rest so a settled needle stops repainting. */
inline float nextGainReduction (float level, float gainReductionDb) noexcept
{
    const auto target = -gainReductionDb;
    const auto coefficient = level > target ? 0.55f : 0.18f;
    level += (target - level) * coefficient;
    return level > -0.01f ? 0.0f : level;
}

/** Output level on a VU scale where 0 VU is -18 dBFS RMS; power is a linear mean square. */
inline float nextOutputLevel (float level, float power) noexcept
{
    const auto target = std::max (10.0f * std::log10 (power + 1e-10f) + 18.0f, floorVu);
    return level + (target - level) * 0.12f;
}

inline float next (bool showsGainReduction, float level, float gainReductionDb, float power) noexcept
{
    return showsGainReduction ? nextGainReduction (level, gainReductionDb) : nextOutputLevel (level, power);
}

/** What the needle shows; the level itself stays unclamped so it can fall below the scale. */
inline float shown (float level) noexcept
{
    return std::clamp (level, floorVu, ceilingVu);
}

/** Where the needle rests when a mode is chosen. */
inline float restLevel (bool showsGainReduction) noexcept
{
    return showsGainReduction ? 0.0f : floorVu;
}
} // namespace zuvo::editor::meterballistics
