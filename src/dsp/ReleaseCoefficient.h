#pragma once

#include "CoreState.h"
#include "FastMath.h"

namespace zuvocomp::detail
{
namespace
{
/** The gain cell's release coefficient at the given fatigue. Refreshed every 32 samples on
    the audio path, hence the cheaper exponential. */
inline double releaseCoefficient (const CoreState& s, double fatigue) noexcept
{
    return fastmath::expFast (-1.0 / ((s.releaseBase + s.releaseFatigue * fatigue) * s.releaseSamples));
}
} // namespace
} // namespace zuvocomp::detail
