/*
 * Holds a compressor's block-rate setup, derived into the CoreState s that the per-sample kernels
 * read and write, and passes s to those kernels for audio. The order is construction, then prepare
 * for the rate, then setParams once per block before process. setParams returns early on repeated
 * parameters, and it recomputes the attack and release coefficients only when their inputs change.
 * prepare always recomputes every rate-dependent coefficient.
 */
#include "Compressor.h"
#include "ReleaseCoefficient.h"

#include <algorithm>
#include <cmath>

namespace zuvocomp
{

namespace
{
// Coefficient of a one-pole smoother with the given time constant: 0.02 s at 48000 Hz gives
// exp(-1/960) ≈ 0.99896.
inline double onePole (double seconds, double fs) noexcept
{
    return std::exp (-1.0 / (seconds * fs));
}
// What a new core holds until its first setParams: never heard, since every block sets them
// before any audio, and not the voicing's own (those come with the parameters).
constexpr double initialLoopGain = 3.0, initialKneeDb = 4.0, initialThresholdDb = -20.0;
} // namespace

Compressor::Compressor (const Voicing& voicingToUse, kernel::Isa kernelIsa) noexcept
    : Compressor (voicingToUse, kernel::functions (kernelIsa))
{
}

Compressor::Compressor (const Voicing& voicingToUse, kernel::Functions kernelsToUse) noexcept
    : voicing (voicingToUse),
      kernels (kernelsToUse)
{
    s.k = initialLoopGain;
    s.kneeDb = initialKneeDb;
    s.thresholdDb = initialThresholdDb;
    s.fatigueThresholdDb = voicing.fatigueThresholdDb;
    s.releaseBase = voicing.releaseBase;
    s.releaseFatigue = voicing.releaseFatigue;
}

void Compressor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    s.gainSmoothCoeff = onePole (0.02, sampleRate);
    // At 48000 Hz this is about 0.99935, and it falls as the rate drops.
    s.dcCoeff = 1.0 - 31.4159265358979 / sampleRate;
    s.fatigueRiseCoeff = onePole (0.5, sampleRate);
    s.fatigueFallCoeff = onePole (2.0, sampleRate);
    // These use the remembered attack and release, so a new rate takes effect even when setParams
    // later skips unchanged parameters.
    updateAttackCoeff();
    updateReleaseCoeff();
}

void Compressor::reset() noexcept
{
    s.gainDb = 0.0;
    s.fatigue = 0.0;
    s.gainDrift = 0.0;
    // Gains jump straight to their targets, so nothing ramps after a reset.
    s.inputGain = s.inputGainTarget;
    s.outputGain = s.outputGainTarget;
    s.releaseCounter = 0;
    s.dcInL = s.dcOutL = s.dcInR = s.dcOutR = 0.0;
    s.peakReductionDb = 0.0f;
}

void Compressor::setParams (const Params& p) noexcept
{
    // Every value below follows from p alone; a host block mostly brings the last block's.
    if (haveParams && p.inputDb == lastParams.inputDb && p.outputDb == lastParams.outputDb
        && p.attackUs == lastParams.attackUs && p.releaseMs == lastParams.releaseMs && p.ratio == lastParams.ratio
        && p.autoTrim == lastParams.autoTrim)
        return;
    haveParams = true;
    lastParams = p;

    const bool all = (p.ratio == Params::allRatioIndex);

    // Decibels become linear gain by pow(10, dB/20): for example, -6 dB gives about 0.501.
    const float inputSumDb = p.inputDb + voicing.thresholdDb - voicing.inputOffsetDb;
    s.inputGainTarget = std::pow (10.0, static_cast<double> (inputSumDb) / 20.0);

    s.outputGainTarget = std::pow (10.0, static_cast<double> (p.outputDb) / 20.0);
    // Cancels the input gain, so without compression the net level change equals the output
    // setting alone.
    if (p.autoTrim)
        s.outputGainTarget /= s.inputGainTarget;

    double driveFactor = 1.0, biasFactor = 1.0;

    if (all)
    {
        s.k = voicing.kAll;
        s.kneeDb = voicing.allKneeDb;
        s.thresholdDb = static_cast<double> (voicing.thresholdDb) + voicing.allThresholdShiftDb;
        s.ratioCurve = voicing.allRatioCurveFactor * static_cast<double> (voicing.ratioCurve);
        driveFactor = voicing.allDriveFactor;
        biasFactor = voicing.allBiasFactor;
    }
    else
    {
        // Out-of-range indices fall to the nearest entry, so the table is never read outside its
        // four values.
        s.k = kForRatio[std::clamp (p.ratio, 0, 3)];
        s.kneeDb = voicing.kneeDb;
        s.thresholdDb = voicing.thresholdDb;
        s.ratioCurve = voicing.ratioCurve;
    }

    // Drive is divided by the linear level of threshold + 6 dB: a threshold of -20 dB divides by
    // about 0.1995, which raises drive about fivefold.
    s.drive = 0.075 * static_cast<double> (voicing.drive) * driveFactor / std::pow (10.0, (s.thresholdDb + 6.0) / 20.0);
    bias = static_cast<double> (voicing.bias) * biasFactor;
    tanhBias = std::tanh (bias);
    // The saturator's normalisation 1 / (drive · (1 − tanh² bias)), folded into the form the
    // kernel evaluates: drive · (1 + tanh bias) and 2 · drive.
    s.saturationScale = s.drive * (1.0 + tanhBias);
    s.saturationOffset = 2.0 * s.drive;

    // lastAll is stored before the updates because both of them read it.
    if (p.attackUs != lastAttackUs || p.releaseMs != lastReleaseMs || all != lastAll)
    {
        lastAttackUs = p.attackUs;
        lastReleaseMs = p.releaseMs;
        lastAll = all;
        updateAttackCoeff();
        updateReleaseCoeff();
    }
}

void Compressor::updateAttackCoeff() noexcept
{
    // In the all mode, attack can be no slower than the voicing's limit.
    const double attackUs = lastAll ? std::min (static_cast<double> (lastAttackUs), voicing.allAttackLimitUs)
                                    : static_cast<double> (lastAttackUs);
    s.attackCoeff = onePole (attackUs * 1e-6, sampleRate);
}

void Compressor::updateReleaseCoeff() noexcept
{
    const double m = lastAll ? voicing.allReleaseFatigueFactor : 1.0;
    s.releaseFatigue = static_cast<double> (voicing.releaseFatigue) * m;
    // Release time in samples: 100 ms at 48000 Hz gives 4800.
    s.releaseSamples = static_cast<double> (lastReleaseMs) * 0.001 * sampleRate;
    // Must come after releaseFatigue and releaseSamples, which it reads, and it depends on the
    // current fatigue.
    s.releaseCoeff = detail::releaseCoefficient (s, s.fatigue);
}

void Compressor::process (float* left, float* right, int numSamples) noexcept
{
    kernels.process (s, left, right, numSamples);
}

void Compressor::runGainCell (const double* levelsDb, double* gainsDb, int numSamples) noexcept
{
    // Works in chunks of chunkSize because s holds only one chunk of scratch: 150 samples run as
    // 64, 64 and 22. The gain cell's state carries over from one chunk to the next.
    for (int start = 0; start < numSamples; start += detail::CoreState::chunkSize)
    {
        const int n = std::min (detail::CoreState::chunkSize, numSamples - start);
        std::copy_n (levelsDb + start, n, s.levelDb);
        kernels.gainCell (s, n);
        std::copy_n (s.gain, n, gainsDb + start);
    }
}

float Compressor::takePeakReductionDb() noexcept
{
    // Reading clears the peak, so each call reports only what happened since the one before.
    const float p = s.peakReductionDb;
    s.peakReductionDb = 0.0f;
    return p;
}

} // namespace zuvocomp
