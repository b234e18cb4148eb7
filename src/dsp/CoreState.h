#pragma once

namespace zuvocomp::detail
{
/** Everything the per-sample kernels read and write: the block-rate values setParams and
    prepare derive, the running state, and the scratch that carries one chunk from pass to
    pass. A plain struct, so that each instruction-set build of the kernels can work on it. */
struct CoreState
{
    // Block rate (setParams, prepare). The voicing's own values are filled in by the compressor
    // that owns this state, which is bound to a voicing; setParams replaces them all.
    double k = 0.0, kneeDb = 0.0, thresholdDb = 0.0, ratioCurve = 0.0;
    double fatigueThresholdDb = 0.0;
    double attackCoeff = 0.0, releaseCoeff = 0.0;
    double fatigueRiseCoeff = 0.0, fatigueFallCoeff = 0.0;
    double gainSmoothCoeff = 0.0;
    double dcCoeff = 0.0;
    double drive = 1.0, saturationScale = 1.0, saturationOffset = 2.0;
    double inputGainTarget = 1.0, outputGainTarget = 1.0;
    // The release time constant in samples is (releaseBase + releaseFatigue · fatigue) · releaseSamples.
    double releaseBase = 0.0, releaseFatigue = 0.0, releaseSamples = 0.0;

    // Running state.
    double inputGain = 1.0, outputGain = 1.0;
    double gainDb = 0.0;
    double fatigue = 0.0;
    double fatiguePrevious = 0.0; // fatigue before the last sample's update
    double gainDrift = 0.0; // recent gain change per sample, to aim the gain cell's expansion
    int releaseCounter = 0;
    double dcInL = 0.0, dcOutL = 0.0, dcInR = 0.0, dcOutR = 0.0;
    float peakReductionDb = 0.0f;

    // One chunk's values handed from pass to pass, with room for the vector loops to run
    // past a chunk's end.
    static constexpr int chunkSize = 64;
    static constexpr int padding = 8;
    alignas (64) double input[2][chunkSize + padding] {}; // input gain applied
    alignas (64) double levelDb[chunkSize + padding] {};
    alignas (64) double gain[chunkSize + padding] {}; // gain cell output, dB
};
} // namespace zuvocomp::detail
