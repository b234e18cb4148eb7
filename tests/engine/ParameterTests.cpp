#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kValueTolerance = 1.0e-4f;

juce::RangedAudioParameter& param (ZuvoCompAudioProcessor& p, const char* id)
{
    auto* parameter = p.apvts.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *parameter;
}

struct ParameterCase
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float interval;
    float skew;
    float defaultValue;
    const char* defaultText;
};

// Host order is part of the plug-in's contract with saved sessions: it must never change.
const ParameterCase kParameters[] = {
    { "input", "Input", 0.0f, 60.0f, 0.1f, 1.0f, 30.0f, "30.0 dB" },
    { "output", "Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "0.0 dB" },
    { "attack", "Attack", 20.0f, 800.0f, 1.0f, 0.5f, 200.0f, "200 \xc2\xb5s" },
    { "release", "Release", 50.0f, 1100.0f, 1.0f, 0.5f, 300.0f, "300 ms" },
    { "ratio", "Ratio", 0.0f, 4.0f, 1.0f, 1.0f, 0.0f, "4" },
    { "mix", "Mix", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f, "100 %" },
    { "trim", "Auto Trim", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "On" },
    { "active", "In", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "On" },
};
} // namespace

TEST (Parameters, AreListedInHostOrderWithRangesDefaultsAndTexts)
{
    ZuvoCompAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), static_cast<int> (std::size (kParameters)));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = kParameters[i];
        SCOPED_TRACE (expected.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID(), expected.id);
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (ranged->getLabel(), juce::String()) << "units belong in the value text, not a label";
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());

        const auto& range = ranged->getNormalisableRange();
        EXPECT_NEAR (range.start, expected.minimum, kValueTolerance) << "minimum";
        EXPECT_NEAR (range.end, expected.maximum, kValueTolerance) << "maximum";
        EXPECT_NEAR (range.interval, expected.interval, kValueTolerance) << "step";
        EXPECT_NEAR (range.skew, expected.skew, kValueTolerance) << "skew";
        EXPECT_FALSE (range.symmetricSkew);

        EXPECT_NEAR (range.convertFrom0to1 (ranged->getDefaultValue()), expected.defaultValue, kValueTolerance)
            << "default";
        EXPECT_NEAR (p.apvts.getRawParameterValue (expected.id)->load(), expected.defaultValue, kValueTolerance)
            << "a fresh instance holds its default";
        EXPECT_EQ (ranged->getCurrentValueAsText(), juce::String (juce::CharPointer_UTF8 (expected.defaultText)));
    }
}

TEST (Parameters, FloatDefaultsComeFromTheVoicing)
{
    ZuvoCompAudioProcessor p;
    const auto& v = zuvocomp::drav;
    const std::pair<const char*, float> defaults[] = {
        { "input", v.defaultInputDb },
        { "output", v.defaultOutputDb },
        { "attack", v.defaultAttackUs },
        { "release", v.defaultReleaseMs },
    };
    for (const auto& [id, value] : defaults)
        EXPECT_FLOAT_EQ (param (p, id).convertFrom0to1 (param (p, id).getDefaultValue()), value) << id;
}

TEST (Parameters, ValueTexts)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "input", 30.0f, "30.0 dB" },
        { "input", 12.5f, "12.5 dB" },
        { "output", -6.5f, "-6.5 dB" },
        { "output", 24.0f, "24.0 dB" },
        { "attack", 20.0f, "20 \xc2\xb5s" },
        { "attack", 215.0f, "215 \xc2\xb5s" },
        { "release", 300.0f, "300 ms" },
        { "release", 1100.0f, "1100 ms" },
        { "mix", 1.0f, "100 %" },
        { "mix", 0.5f, "50 %" },
        { "mix", 0.0f, "0 %" },
        { "ratio", 4.0f, "ALL" },
        { "ratio", 2.0f, "12" },
    };

    ZuvoCompAudioProcessor p;
    for (const auto& c : cases)
    {
        auto& ranged = param (p, c.id);
        EXPECT_EQ (ranged.getText (ranged.convertTo0to1 (c.value), 1024),
                   juce::String (juce::CharPointer_UTF8 (c.text)))
            << c.id << " at " << c.value;
    }
}

TEST (Parameters, TextReadings)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected; // plain value after the framework limits it to the range
    };
    const Case cases[] = {
        { "input", "12.5 dB", 12.5f },
        { "input", "12.5", 12.5f },
        { "input", "  7", 7.0f },
        { "input", "loud", 0.0f },
        { "input", "nan", 0.0f }, // must never reach the audio thread as NaN
        { "input", "99", 60.0f },
        { "input", "1e99999999999", 60.0f }, // a long exponent: no overflow, just very large
        { "input", "-1e99999999999", 0.0f },
        { "input", "5e-99999999999", 0.0f },
        { "output", "-6.5 dB", -6.5f },
        { "output", "+3", 3.0f },
        { "attack", "120 \xc2\xb5s", 120.0f },
        { "attack", "1e2", 100.0f },
        { "release", "250ms", 250.0f },
        { "release", "5000", 1100.0f },
        { "mix", "75", 0.75f },
        { "mix", "150", 1.0f },
        { "mix", "-20 %", 0.0f },
        { "mix", "50 %", 0.5f },
        { "ratio", "ALL", 4.0f },
        { "ratio", "8", 1.0f },
    };

    ZuvoCompAudioProcessor p;
    for (const auto& c : cases)
    {
        auto& ranged = param (p, c.id);
        const auto normalised = ranged.getValueForText (juce::String (juce::CharPointer_UTF8 (c.text)));
        EXPECT_NEAR (ranged.convertFrom0to1 (normalised), c.expected, kValueTolerance)
            << c.id << " reading \"" << c.text << "\"";
    }
}

TEST (Parameters, SkewedRangesPutTheMiddleOfTheTravelWhereTheCurveSays)
{
    ZuvoCompAudioProcessor p;
    EXPECT_NEAR (param (p, "attack").convertFrom0to1 (0.5f), 215.0f, kValueTolerance);
    EXPECT_NEAR (param (p, "release").convertFrom0to1 (0.5f), 312.0f, 1.0f) << "312.5 before snapping to 1 ms";
    EXPECT_NEAR (param (p, "attack").convertTo0to1 (200.0f), 0.4804f, 1.0e-3f);
    EXPECT_NEAR (param (p, "release").convertTo0to1 (300.0f), 0.4880f, 1.0e-3f);
}

TEST (Parameters, RatioNamesAreTheChoiceList)
{
    const juce::StringArray expected { "4", "8", "12", "20", "ALL" };
    EXPECT_EQ (zuvo::engine::ratioNames(), expected);
    EXPECT_EQ (&zuvo::engine::ratioNames(), &zuvo::engine::ratioNames()) << "one shared list";

    ZuvoCompAudioProcessor p;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter ("ratio"));
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->choices, expected);
}
