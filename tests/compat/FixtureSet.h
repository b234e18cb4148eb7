#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

/** The compatibility fixtures: files saved by released versions, one folder per version under
    tests/fixtures, each with the lists that say what every file holds. Tests only read them. */
namespace zuvo::test::compat
{
/** Every parameter in a fixture must load to its recorded plain value within this: a tenth of the
    finest step of any parameter (mix, 0.001), so rounding passes and a neighbouring value does not. */
constexpr double kValueTolerance = 1.0e-4;

enum class Kind
{
    stateBlock, // the processor's state block, as the processor or the renderer wrote it
    vstPreset, // a .vstpreset file as shipped
    vst3Session, // a session state as a VST3 host on the framework's hosting saved it
    lv2State, // an LV2 state folder's Turtle as a host on lilv saved it
    lv2EarlierState // the same, saved by the build on the framework's own LV2 client
};

struct Fixture
{
    juce::String version; // the name of the folder it lives in
    juce::File folder; // that folder
    juce::String name;
    Kind kind = Kind::stateBlock;
    juce::File file;
    juce::File resaved; // what that version wrote after loading it; none when no path writes the same format
    juce::String made; // how it was made

    std::map<juce::String, double> values; // every parameter's plain value, by ID
    int meterMode = 0; // what the editor shows: 0 gain reduction, 1 output
    bool hasMeterMode = false; // whether the state said so outright

    // LV2 only
    juce::String pluginUri; // the plug-in it was saved from
    int channels = 0;
    std::map<juce::String, double> ports; // the input control ports' values the state holds, by symbol

    juce::String label() const { return version + "/" + name; }
};

/** A parameter as a version recorded it: hosts keep its ID and index, and its range gives the
    normalised values they store in automation. */
struct RecordedParameter
{
    int index = -1;
    juce::String id;
    double minimum = 0, maximum = 1, step = 0, skew = 1;
    juce::StringArray choices;

    /** The plain value a host's normalised value stands for, on the recorded range. */
    double plainOf (double normalised) const;
};

/** The parameters recorded in a version's identities.json, in order. */
std::vector<RecordedParameter> recordedParameters (const juce::File& versionFolder, juce::String& problem);

/** The tests/fixtures folder. */
juce::File fixtureRoot();

/** Every fixture of every version, in version then list order; a fixture list that cannot be read
    is a test failure, reported through problems. */
std::vector<Fixture> allFixtures (juce::StringArray& problems);

/** A version folder's JSON file of that name, parsed; a void var when it is missing or broken. */
juce::var readJson (const juce::File& file, juce::String& problem);

/** The version folders, oldest first. */
juce::Array<juce::File> versionFolders();

/** The bytes of a file, or empty. */
juce::MemoryBlock bytesOf (const juce::File& file);

/** Where two byte strings first differ, as a sentence for a failure message; empty when equal. */
std::string firstDifference (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual);

/** The state block's XML root, or null; through the framework's plain reader, apart from the
    plug-in's own, so that a test reading what the plug-in wrote does not trust the code under test. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, size_t size);

/** The plain values and meter mode a state block holds, compared with the fixture's record; one
    line per disagreement. */
juce::StringArray compareBlockWithRecord (const juce::XmlElement& state, const Fixture& fixture);
} // namespace zuvo::test::compat
