#pragma once

#include "Voicing.h"

namespace zuvocomp
{

/** Parameter values for one host block, in plain units; a new record holds the defaults. */
struct Params
{
    /** The ratio index of ALL, every button in at once; 0..3 index the ratio table. */
    static constexpr int allRatioIndex = 4;

    float inputDb = drav.defaultInputDb;
    float outputDb = drav.defaultOutputDb;
    float attackUs = drav.defaultAttackUs;
    float releaseMs = drav.defaultReleaseMs;
    int ratio = 0;
    bool autoTrim = false;
};

} // namespace zuvocomp
