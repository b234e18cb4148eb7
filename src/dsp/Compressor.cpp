#include "Compressor.h"

#include <algorithm>
#include <cmath>

namespace zuvocomp
{

const Voicing drav { "DRAV",
                     -26.0f, // thresholdDb
                     2.0f,   // inputOffsetDb
                     4.0f,   // kneeDb
                     0.65f,  // ratioCurve
                     3.0f,   // fatigueThresholdDb
                     0.45f,  // releaseBase
                     1.6f,   // releaseFatigue
                     3.0f,   // drive
                     0.09f,  // bias
                     45.0f,  // kAll
                     30.0f,  // defaultInputDb
                     0.0f,   // defaultOutputDb
                     200.0f, // defaultAttackUs
                     300.0f }; // defaultReleaseMs

namespace
{
constexpr double dbToLinFactor = 0.11512925464970229; // ln(10) / 20

inline double onePole (double seconds, double fs) noexcept
{
    return std::exp (-1.0 / (seconds * fs));
}

// A non-finite sample must not reach the running state: it would stay there for good.
inline double finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? static_cast<double> (x) : 0.0;
}
} // namespace

Compressor::Compressor (const Voicing& voicingToUse) noexcept
    : voicing (voicingToUse)
{
}

void Compressor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    gainSmoothCoeff = onePole (0.02, sampleRate);
    dcCoeff = 1.0 - 31.4159265358979 / sampleRate;
    fatigueRiseCoeff = onePole (0.5, sampleRate);
    fatigueFallCoeff = onePole (2.0, sampleRate);
    updateAttackCoeff();
    updateReleaseCoeff();
}

void Compressor::reset() noexcept
{
    gainDb = 0.0;
    fatigue = 0.0;
    inputGain = inputGainTarget;
    outputGain = outputGainTarget;
    releaseCounter = 0;
    dcInL = dcOutL = dcInR = dcOutR = 0.0;
    peakReductionDb = 0.0f;
}

void Compressor::setParams (const Params& p) noexcept
{
    const bool all = (p.ratio == 4);

    const float inputSumDb = p.inputDb + voicing.thresholdDb - voicing.inputOffsetDb;
    inputGainTarget = std::pow (10.0, static_cast<double> (inputSumDb) / 20.0);

    outputGainTarget = std::pow (10.0, static_cast<double> (p.outputDb) / 20.0);
    if (p.autoTrim)
        outputGainTarget /= inputGainTarget;

    double driveFactor = 1.0, biasFactor = 1.0;

    if (all)
    {
        k = voicing.kAll;
        kneeDb = 1.0;
        thresholdDb = static_cast<double> (voicing.thresholdDb) - 2.0;
        ratioCurve = 2.0 * static_cast<double> (voicing.ratioCurve);
        driveFactor = 2.8;
        biasFactor = 1.6;
    }
    else
    {
        k = kForRatio[std::clamp (p.ratio, 0, 3)];
        kneeDb = voicing.kneeDb;
        thresholdDb = voicing.thresholdDb;
        ratioCurve = voicing.ratioCurve;
    }

    drive = 0.075 * static_cast<double> (voicing.drive) * driveFactor / std::pow (10.0, (thresholdDb + 6.0) / 20.0);
    bias = static_cast<double> (voicing.bias) * biasFactor;
    tanhBias = std::tanh (bias);
    saturationNorm = 1.0 / (drive * (1.0 - tanhBias * tanhBias));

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
    const double attackUs = lastAll ? std::min (static_cast<double> (lastAttackUs), 50.0)
                                    : static_cast<double> (lastAttackUs);
    attackCoeff = onePole (attackUs * 1e-6, sampleRate);
}

void Compressor::updateReleaseCoeff() noexcept
{
    const double m = lastAll ? 1.5 : 1.0;
    const double scale = static_cast<double> (voicing.releaseBase)
                         + static_cast<double> (voicing.releaseFatigue) * fatigue * m;
    releaseCoeff = onePole (scale * static_cast<double> (lastReleaseMs) * 0.001, sampleRate);
}

void Compressor::process (float* left, float* right, int numSamples) noexcept
{
    const double cg = gainSmoothCoeff;
    const double w = kneeDb;
    const double halfW = 0.5 * w;
    const double c = ratioCurve;
    const double te0 = thresholdDb;
    const double fatigueDb = voicing.fatigueThresholdDb;

    for (int i = 0; i < numSamples; ++i)
    {
        inputGain = inputGain * cg + (1.0 - cg) * inputGainTarget;
        const double xL = inputGain * finiteOrZero (left[i]);
        const double xR = right != nullptr ? inputGain * finiteOrZero (right[i]) : xL;

        const double levelDb = 20.0 * std::log10 (std::max (std::abs (xL), std::abs (xR)) + 1e-6);
        const double te = te0 - fatigueDb * fatigue;

        // Demand D(G) and its slope for a trial gain G: the detector sees the output of the gain cell.
        auto demand = [&] (double g, double& slope) noexcept
        {
            const double e = levelDb + g - te;
            double over, overSlope;

            if (2.0 * e < -w)
            {
                over = 0.0;
                overSlope = 0.0;
            }
            else if (2.0 * e > w)
            {
                over = e;
                overSlope = 1.0;
            }
            else
            {
                const double t = e + halfW;
                over = t * t / (2.0 * w);
                overSlope = t / w;
            }

            slope = k * overSlope * (1.0 + 2.0 * c * over / 20.0);
            return k * over * (1.0 + c * over / 20.0);
        };

        const double g0 = gainDb;
        double slope0;
        const double d0 = demand (g0, slope0);
        const double a = (g0 > -d0) ? attackCoeff : releaseCoeff;

        double g = g0;
        double d = d0, slope = slope0;
        for (int step = 0; step < 4; ++step)
        {
            if (step > 0)
                d = demand (g, slope);
            const double f = g - a * g0 + (1.0 - a) * d;
            const double fSlope = 1.0 + (1.0 - a) * slope;
            g -= f / fSlope;
        }
        gainDb = std::min (g, 0.0);

        const double depth = std::min (-gainDb / 12.0, 1.0);
        fatigue = depth + (fatigue - depth) * (depth > fatigue ? fatigueRiseCoeff : fatigueFallCoeff);

        if (releaseCounter >= 31)
        {
            updateReleaseCoeff();
            releaseCounter = 0;
        }
        else
        {
            ++releaseCounter;
        }

        outputGain = outputGain * cg + (1.0 - cg) * outputGainTarget;

        const double lin = std::exp (gainDb * dbToLinFactor);

        const double yL = (std::tanh (drive * xL * lin + bias) - tanhBias) * saturationNorm;
        const double hL = yL - dcInL + dcCoeff * dcOutL;
        dcInL = yL;
        dcOutL = hL;
        left[i] = static_cast<float> (outputGain * hL);

        if (right != nullptr)
        {
            const double yR = (std::tanh (drive * xR * lin + bias) - tanhBias) * saturationNorm;
            const double hR = yR - dcInR + dcCoeff * dcOutR;
            dcInR = yR;
            dcOutR = hR;
            right[i] = static_cast<float> (outputGain * hR);
        }

        peakReductionDb = std::max (peakReductionDb, static_cast<float> (-gainDb));
    }

    if (std::abs (gainDb) < 1e-9)
        gainDb = 0.0;
    if (fatigue < 1e-9)
        fatigue = 0.0;
}

float Compressor::takePeakReductionDb() noexcept
{
    const float p = peakReductionDb;
    peakReductionDb = 0.0f;
    return p;
}

} // namespace zuvocomp
