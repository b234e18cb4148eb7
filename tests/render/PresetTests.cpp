#include "CommandLine.h"
#include "FactoryPresets.h"
#include "ParameterTable.h"
#include "RenderTestSupport.h"
#include "ZuvoVersion.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zuvo::render;
using zuvo::engine::kFactoryPresets;
using zuvo::engine::kParameters;

namespace
{
struct Run
{
    int code = -1;
    juce::String out, err;
};

Run run (const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    Run result;
    result.code = runCommandLine (args, { out, err, false });
    result.out = out.str();
    result.err = err.str();
    return result;
}

std::string path (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

/** The parameters a state file sets, by ID; empty when the file is not a state. */
std::map<juce::String, float> valuesIn (const juce::File& state)
{
    ZuvoCompAudioProcessor processor;
    if (loadStateFile (processor, state).failed())
        return {};
    std::map<juce::String, float> values;
    for (const auto& info : kParameters)
        values[info.id] = processor.apvts.getRawParameterValue (info.id)->load();
    return values;
}
} // namespace

TEST (RenderPresets, EachStartsFromItsTableValuesAndOptionsOverrideIt)
{
    zuvo::test::ScratchFolder scratch;
    const auto state = scratch.file ("preset.state");

    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto result = run ({ "--preset", preset.name, "--save-state", path (state) });
        ASSERT_EQ (result.code, exitOk) << result.err;

        const auto values = valuesIn (state);
        ASSERT_EQ (values.size(), kParameters.size());
        for (size_t i = 0; i < kParameters.size(); ++i)
            EXPECT_NEAR (values.at (kParameters[i].id), preset.values[i], kParameters[i].step * 0.01f)
                << kParameters[i].id;
    }

    // Named in another letter case, with one setting changed on top.
    const auto& preset = kFactoryPresets.back();
    const auto result = run ({ "--preset",
                               juce::String (preset.name).toUpperCase().toStdString(),
                               "--mix",
                               "30",
                               "--save-state",
                               path (state) });
    ASSERT_EQ (result.code, exitOk) << result.err;
    const auto values = valuesIn (state);
    ASSERT_EQ (values.size(), kParameters.size());
    for (size_t i = 0; i < kParameters.size(); ++i)
    {
        const bool overridden = juce::String (kParameters[i].id) == "mix";
        EXPECT_NEAR (values.at (kParameters[i].id), overridden ? 0.3f : preset.values[i], 1.0e-4f) << kParameters[i].id;
    }
}

TEST (RenderPresets, UnknownNamesAndAStateFileBesideAPresetAreUsageErrors)
{
    zuvo::test::ScratchFolder scratch;
    const auto state = scratch.file ("out.state");
    const auto other = scratch.file ("other.state");
    ASSERT_EQ (run ({ "--save-state", path (other) }).code, exitOk);

    const auto unknown = run ({ "--preset", "Vocal", "--save-state", path (state) });
    EXPECT_EQ (unknown.code, exitUsage);
    EXPECT_TRUE (unknown.err.contains ("\"Vocal\"")) << unknown.err;
    for (const auto& preset : kFactoryPresets)
        EXPECT_TRUE (unknown.err.contains (preset.name)) << "the error lists " << preset.name;

    const auto both =
        run ({ "--preset", kFactoryPresets.front().name, "--load-state", path (other), "--save-state", path (state) });
    EXPECT_EQ (both.code, exitUsage) << both.err;

    EXPECT_FALSE (state.exists()) << "nothing saved after a usage error";
}

// The list the program prints and the one in the README come from the same table.
TEST (RenderPresets, TheProgramAndTheReadmeListEveryNameWithItsDescription)
{
    const auto listed = run ({ "--list-presets" });
    ASSERT_EQ (listed.code, exitOk) << listed.err;
    const auto listLines = juce::StringArray::fromLines (listed.out.trimEnd());
    ASSERT_EQ (static_cast<size_t> (listLines.size()), kFactoryPresets.size()) << listed.out;

    const auto readme = juce::File (ZUVO_SOURCE_DIR).getChildFile ("README.md").loadFileAsString();
    const auto readmeLines = juce::StringArray::fromLines (readme);

    for (size_t i = 0; i < kFactoryPresets.size(); ++i)
    {
        const auto& preset = kFactoryPresets[i];
        SCOPED_TRACE (preset.name);
        EXPECT_TRUE (listLines[static_cast<int> (i)].startsWith (preset.name)) << "in table order";
        EXPECT_TRUE (listLines[static_cast<int> (i)].endsWith (preset.description));

        const auto row = "| " + juce::String (preset.name) + " | " + preset.description + " |";
        EXPECT_TRUE (readmeLines.contains (row)) << "README.md needs the row: " << row;
    }
}

TEST (RenderPresets, VersionIsTheProjectVersion)
{
    const auto result = run ({ "--version" });
    EXPECT_EQ (result.code, exitOk);
    EXPECT_EQ (result.out.trim(), juce::String ("zuvo-render ") + zuvo::version);
}
