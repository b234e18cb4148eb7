#pragma once

#include "CoreState.h"
#include "Kernel.h"
#include "Params.h"
#include "Voicing.h"

namespace zuvocomp
{

/** Feed-back peak compressor with a soft knee, progressive ratio, program-dependent
    release ("fatigue"), biased tanh saturation and a DC blocker. Runs at the oversampled
    rate on one or two channels with linked detection. Real-time safe: no allocation.

    The per-sample work lives in the kernels (KernelBody.h), built for more than one
    instruction set; a compressor uses the fastest its processor runs unless told otherwise.
    Throughout, k is the gain cell's loop gain (kForRatio, kAll). */
class Compressor
{
public:
    /** isa chooses the build of the kernels (baseline if this processor cannot run it);
        tests and benchmarks pick one, everyone else takes the preferred. */
    explicit Compressor (const Voicing& voicingToUse = drav, kernel::Isa isa = kernel::preferred()) noexcept;

    /** With kernels of the caller's own: tests run builds of them that count what they do. */
    Compressor (const Voicing& voicingToUse, kernel::Functions kernelsToUse) noexcept;

    /** Recomputes every coefficient for the given rate; keeps the running state. */
    void prepare (double newSampleRate) noexcept;

    /** Clears the running state; coefficients and gain targets stay. */
    void reset() noexcept;

    /** Block-rate update; call once per host block before process(). */
    void setParams (const Params& p) noexcept;

    /** Processes in place. right may be null for mono. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Runs the gain cell alone over levels (dB, input gain applied) and writes its gains:
        the one serial part of process(), for benchmarks. */
    void runGainCell (const double* levelsDb, double* gainsDb, int numSamples) noexcept;

    /** Largest gain reduction (positive dB) since the last call; resets it. */
    float takePeakReductionDb() noexcept;

    // Read-only views of the running state, for meters and tests.
    double getSampleRate() const noexcept { return sampleRate; }
    double getGainDb() const noexcept { return s.gainDb; }
    double getFatigue() const noexcept { return s.fatigue; }
    double getAttackCoeff() const noexcept { return s.attackCoeff; }
    double getReleaseCoeff() const noexcept { return s.releaseCoeff; }
    double getInputGain() const noexcept { return s.inputGain; }
    double getInputGainTarget() const noexcept { return s.inputGainTarget; }
    double getOutputGain() const noexcept { return s.outputGain; }
    double getOutputGainTarget() const noexcept { return s.outputGainTarget; }
    double getThresholdDb() const noexcept { return s.thresholdDb; }
    double getKneeDb() const noexcept { return s.kneeDb; }
    double getK() const noexcept { return s.k; }
    double getRatioCurve() const noexcept { return s.ratioCurve; }
    double getDrive() const noexcept { return s.drive; }
    double getBias() const noexcept { return bias; }
    const Voicing& getVoicing() const noexcept { return voicing; }

    /** Loop gain per ratio index 0..3: static slopes of 4:1, 8:1, 12:1 and 20:1. */
    static constexpr double kForRatio[4] = { 3.0, 7.0, 11.0, 19.0 };

private:
    void updateAttackCoeff() noexcept;
    void updateReleaseCoeff() noexcept;

    const Voicing& voicing;
    kernel::Functions kernels;
    double sampleRate = 48000.0;
    float lastAttackUs = voicing.defaultAttackUs, lastReleaseMs = voicing.defaultReleaseMs;
    bool lastAll = false;
    double bias = 0.0, tanhBias = 0.0;
    Params lastParams;
    bool haveParams = false;
    detail::CoreState s;
};

} // namespace zuvocomp
