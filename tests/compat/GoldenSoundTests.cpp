// The sound of released versions: the same settings on the same generated input must give each
// version's stored render within the golden tolerance, whichever kernel build runs.
#include "FixtureSet.h"
#include "GoldenSound.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zuvo::test::compat;

namespace
{
struct Golden
{
    juce::String version;
    juce::File file;
    const golden::Setting* setting;
};

/** Every stored render of every version, found when the test runs. */
std::vector<Golden> storedRenders()
{
    std::vector<Golden> found;
    for (const auto& folder : versionFolders())
        for (const auto& setting : golden::kSettings)
            if (golden::renderFile (folder, setting).existsAsFile())
                found.push_back ({ folder.getFileName(), golden::renderFile (folder, setting), &setting });
    return found;
}

struct Difference
{
    double dbfs = -999.0; // of the largest sample difference
    int channel = -1, sample = -1;
};

Difference largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    Difference result;
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto d = std::abs (a.getSample (ch, i) - b.getSample (ch, i));
            if (! (d <= worst)) // NaN counts as the worst
            {
                worst = d;
                result = { std::isfinite (d) ? 20.0 * std::log10 (static_cast<double> (d)) : 999.0, ch, i };
            }
        }
    return result;
}

juce::AudioBuffer<float> stored (const Golden& golden)
{
    double rate = 0.0;
    auto buffer = golden::readRender (golden.file, rate);
    EXPECT_EQ (rate, golden::kSampleRate) << golden.file.getFullPathName();
    return buffer;
}
} // namespace

// A renamed setting would otherwise leave its old renders unchecked, and a setting without a render
// would check nothing.
TEST (GoldenSound, EveryStoredRenderHasItsSettingAndTheNewestVersionHasThemAll)
{
    const auto folders = versionFolders();
    ASSERT_FALSE (folders.isEmpty()) << "no fixture folders under " << fixtureRoot().getFullPathName();
    for (const auto& folder : folders)
        for (const auto& file : folder.getChildFile ("golden").findChildFiles (juce::File::findFiles, false))
            EXPECT_TRUE (std::any_of (golden::kSettings.begin(),
                                      golden::kSettings.end(),
                                      [&] (const auto& setting)
                                      { return golden::renderFile (folder, setting) == file; }))
                << file.getFullPathName() << " is the render of no setting";

    for (const auto& setting : golden::kSettings)
        EXPECT_TRUE (golden::renderFile (folders.getLast(), setting).existsAsFile())
            << folders.getLast().getFileName() << " has no render of " << setting.name;
}

TEST (GoldenSound, EverySettingRendersAsEachVersionStoredIt)
{
    const auto renders = storedRenders();
    ASSERT_FALSE (renders.empty()) << "no stored renders under " << fixtureRoot().getFullPathName();
    for (const auto& golden : renders)
    {
        SCOPED_TRACE ((golden.version + "/" + golden.setting->name).toStdString());
        const auto expected = stored (golden);
        const auto actual = golden::render (*golden.setting);
        ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

        const auto difference = largestDifference (actual, expected);
        EXPECT_LE (difference.dbfs, golden::kToleranceDbfs)
            << golden.setting->name << " differs from " << golden.version << "'s sound by " << difference.dbfs
            << " dBFS at channel " << difference.channel << ", sample " << difference.sample
            << ". A deliberate change of sound replaces the render in the same commit, saying why.";
    }
}

// Both sides of the tolerance, on this build's own renders, so that only the tolerance decides:
// a tenth of a decibel more input, a change a listener would hardly notice, must fail by a wide
// margin; an error of a millionth of full scale on every sample, the most a replaced stage may
// differ by, must pass.
TEST (GoldenSound, TheToleranceCatchesATenthOfADecibelAndPassesAMillionthOfFullScale)
{
    const auto& defaults = golden::kSettings.front();
    ASSERT_EQ (defaults.values[0].first, nullptr) << "the first setting is the defaults";
    golden::Setting nudged = defaults;
    nudged.values[0] = { "input", zuvo::engine::findParameterInfo ("input")->defaultValue + 0.1f };
    const auto changed = largestDifference (golden::render (nudged), golden::render (defaults));
    EXPECT_GT (changed.dbfs, golden::kToleranceDbfs + 30.0) << "the golden comparison would miss a real change";

    for (const auto& setting : golden::kSettings)
    {
        SCOPED_TRACE (setting.name);
        auto input = golden::makeInput();
        juce::Random random (17);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            for (int n = 0; n < input.getNumSamples(); ++n)
                input.setSample (ch, n, input.getSample (ch, n) + 1.0e-6f * (2.0f * random.nextFloat() - 1.0f));
        const auto rounded = largestDifference (golden::render (setting, input), golden::render (setting));
        EXPECT_LE (rounded.dbfs, golden::kToleranceDbfs) << "the golden comparison would fail on rounding";
    }
}
