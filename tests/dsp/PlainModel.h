#pragma once

#include "Compressor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zuvo::test
{
/** The compressor's per-sample algorithm read as plainly as possible, with the standard
    library's functions and no shortcuts. The core itself is tuned for speed; this model
    is what it must keep agreeing with. Its numbers beyond the voicing's (ALL's factors, full
    fatigue at 12 dB, the time constants, the first state) are written out again on purpose:
    a slip in the core's own then shows as a disagreement instead of being shared. */
class PlainModel
{
public:
    explicit PlainModel (const zuvocomp::Voicing& v = zuvocomp::drav)
        : voicing (v)
    {
    }

    void prepare (double fs)
    {
        rate = fs;
        gainSmooth = std::exp (-1.0 / (0.02 * fs));
        dcPole = 1.0 - 31.4159265358979 / fs;
        fatigueRise = std::exp (-1.0 / (0.5 * fs));
        fatigueFall = std::exp (-1.0 / (2.0 * fs));
        updateAttack();
        updateRelease();
    }

    void reset()
    {
        gainDb = fatigue = 0.0;
        inputGain = inputTarget;
        outputGain = outputTarget;
        counter = 0;
        for (auto& m : dc)
            m = 0.0;
        peak = 0.0f;
    }

    void setParams (const zuvocomp::Params& p)
    {
        const bool all = p.ratio == 4;
        const float sumDb = p.inputDb + voicing.thresholdDb - voicing.inputOffsetDb;
        inputTarget = std::pow (10.0, sumDb / 20.0);
        outputTarget = std::pow (10.0, p.outputDb / 20.0) / (p.autoTrim ? inputTarget : 1.0);

        k = all ? voicing.kAll : zuvocomp::Compressor::kForRatio[std::clamp (p.ratio, 0, 3)];
        knee = all ? 1.0 : voicing.kneeDb;
        threshold = all ? voicing.thresholdDb - 2.0 : voicing.thresholdDb;
        curve = all ? 2.0 * voicing.ratioCurve : voicing.ratioCurve;
        drive = 0.075 * voicing.drive * (all ? 2.8 : 1.0) / std::pow (10.0, (threshold + 6.0) / 20.0);
        bias = voicing.bias * (all ? 1.6 : 1.0);
        tanhBias = std::tanh (bias);
        norm = 1.0 / (drive * (1.0 - tanhBias * tanhBias));

        if (p.attackUs != attackUs || p.releaseMs != releaseMs || all != allMode)
        {
            attackUs = p.attackUs;
            releaseMs = p.releaseMs;
            allMode = all;
            updateAttack();
            updateRelease();
        }
    }

    void process (float* left, float* right, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            inputGain = inputGain * gainSmooth + (1.0 - gainSmooth) * inputTarget;
            const double x[2] = { inputGain * finite (left[i]),
                                  inputGain * (right != nullptr ? finite (right[i]) : finite (left[i])) };
            const double level = 20.0 * std::log10 (std::max (std::abs (x[0]), std::abs (x[1])) + 1e-6);
            const double te = threshold - voicing.fatigueThresholdDb * fatigue;

            const double g0 = gainDb;
            const double a = g0 > -demand (level, te, g0).first ? attackCoeff : releaseCoeff;
            double g = g0;
            for (int step = 0; step < 4; ++step)
            {
                const auto [d, slope] = demand (level, te, g);
                g -= (g - a * g0 + (1.0 - a) * d) / (1.0 + (1.0 - a) * slope);
            }
            gainDb = std::min (g, 0.0);

            const double depth = std::min (-gainDb / 12.0, 1.0);
            fatigue = depth + (fatigue - depth) * (depth > fatigue ? fatigueRise : fatigueFall);
            if (counter >= 31)
            {
                updateRelease();
                counter = 0;
            }
            else
            {
                ++counter;
            }

            outputGain = outputGain * gainSmooth + (1.0 - gainSmooth) * outputTarget;
            const double lin = std::exp (gainDb * 0.11512925464970229);

            float* out[2] = { left, right };
            for (int ch = 0; ch < (right != nullptr ? 2 : 1); ++ch)
            {
                const double y = (std::tanh (drive * x[ch] * lin + bias) - tanhBias) * norm;
                const double h = y - dc[2 * ch] + dcPole * dc[2 * ch + 1];
                dc[2 * ch] = y;
                dc[2 * ch + 1] = h;
                out[ch][i] = static_cast<float> (outputGain * h);
            }
            peak = std::max (peak, static_cast<float> (-gainDb));
        }

        if (std::abs (gainDb) < 1e-9)
            gainDb = 0.0;
        if (fatigue < 1e-9)
            fatigue = 0.0;
    }

    double gainDb = 0.0, fatigue = 0.0;
    float peak = 0.0f;

private:
    static double finite (float v) { return std::isfinite (v) ? v : 0.0; }

    std::pair<double, double> demand (double level, double te, double g) const
    {
        const double e = level + g - te;
        double over = 0.0, overSlope = 0.0;
        if (2.0 * e > knee)
        {
            over = e;
            overSlope = 1.0;
        }
        else if (2.0 * e >= -knee)
        {
            over = (e + knee / 2.0) * (e + knee / 2.0) / (2.0 * knee);
            overSlope = (e + knee / 2.0) / knee;
        }
        return { k * over * (1.0 + curve * over / 20.0), k * overSlope * (1.0 + 2.0 * curve * over / 20.0) };
    }

    void updateAttack()
    {
        const double us = allMode ? std::min<double> (attackUs, 50.0) : attackUs;
        attackCoeff = std::exp (-1.0 / (us * 1e-6 * rate));
    }

    void updateRelease()
    {
        const double scale = voicing.releaseBase + voicing.releaseFatigue * fatigue * (allMode ? 1.5 : 1.0);
        releaseCoeff = std::exp (-1.0 / (scale * releaseMs * 0.001 * rate));
    }

    const zuvocomp::Voicing& voicing;
    double rate = 48000.0;
    float attackUs = 200.0f, releaseMs = 300.0f;
    bool allMode = false;
    double k = 3.0, knee = 4.0, threshold = -20.0, curve = 0.0;
    double attackCoeff = 0.0, releaseCoeff = 0.0, fatigueRise = 0.0, fatigueFall = 0.0, gainSmooth = 0.0, dcPole = 0.0;
    double drive = 1.0, bias = 0.0, tanhBias = 0.0, norm = 1.0;
    double inputGain = 1.0, inputTarget = 1.0, outputGain = 1.0, outputTarget = 1.0;
    int counter = 0;
    double dc[4] = {};
};
} // namespace zuvo::test
