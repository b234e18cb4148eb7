/*
 * Finds and reads the compatibility fixtures. versionFolders picks the numbered folders under
 * fixtureRoot and orders them oldest first; allFixtures reads each folder's fixture lists through
 * readJson and readList, and an incomplete entry is reported in problems and skipped without
 * stopping the rest. recordedParameters reads a version's identities.json the same way. The
 * remaining functions serve tests that compare bytes and states: firstDifference turns two byte
 * strings into a failure message, parseStateBlock unwraps a state block's XML with the framework's
 * reader, and compareBlockWithRecord checks its values against a fixture's record.
 */
#include "FixtureSet.h"

#include <cmath>
#include <cstdio>

namespace zuvo::test::compat
{
namespace
{
// Maps the kind strings a fixture list uses to Kind; an entry with any other string is reported as
// a problem.
const std::map<juce::String, Kind> kKindNames {
    { "state-block", Kind::stateBlock },
    { "vstpreset", Kind::vstPreset },
    { "vst3-session", Kind::vst3Session },
    { "lv2-state", Kind::lv2State },
    { "lv2-earlier-state", Kind::lv2EarlierState },
};

// Every property of a JSON object, converted to double and keyed by name; anything that is not an
// object, a missing property included, gives an empty map.
std::map<juce::String, double> numbersOf (const juce::var& object)
{
    std::map<juce::String, double> numbers;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            numbers[property.name.toString()] = static_cast<double> (property.value);
    return numbers;
}

// A folder name split at its dots into integers, so "1.10.0" gives 1, 10, 0.
juce::Array<int> versionNumbers (const juce::String& name)
{
    juce::Array<int> numbers;
    for (const auto& part : juce::StringArray::fromTokens (name, ".", ""))
        numbers.add (part.getIntValue());
    return numbers;
}

// Numeric, not textual, order: "1.9.2" against "1.10.0" first differs at the second number, 9 <
// 10, so 1.9.2 is older although it sorts later as text. When one name's numbers are a prefix of
// the other's, the shorter is older.
bool olderThan (const juce::File& a, const juce::File& b)
{
    const auto x = versionNumbers (a.getFileName()), y = versionNumbers (b.getFileName());
    for (int i = 0; i < juce::jmin (x.size(), y.size()); ++i)
        if (x[i] != y[i])
            return x[i] < y[i];
    return x.size() < y.size();
}

void readList (const juce::File& folder,
               const juce::File& list,
               std::vector<Fixture>& into,
               juce::StringArray& problems)
{
    juce::String problem;
    const auto json = readJson (list, problem);
    // readJson leaves problem empty when the file parsed but is not an array, hence the fallback
    // wording.
    if (! json.isArray())
    {
        problems.add (list.getFullPathName() + ": " + (problem.isNotEmpty() ? problem : "not a list of fixtures"));
        return;
    }

    for (const auto& entry : *json.getArray())
    {
        Fixture fixture;
        fixture.version = folder.getFileName();
        fixture.folder = folder;
        fixture.name = entry["name"].toString();
        const auto kind = kKindNames.find (entry["kind"].toString());
        fixture.file = folder.getChildFile (entry["file"].toString());
        // resaved is optional; left as the default File it means none, which the check below
        // accepts.
        if (entry.hasProperty ("resaved"))
            fixture.resaved = folder.getChildFile (entry["resaved"].toString());
        fixture.made = entry["made"].toString();
        fixture.values = numbersOf (entry["values"]);
        fixture.hasMeterMode = entry.hasProperty ("meterMode");
        // An absent meterMode reads as 0, and hasMeterMode records whether the list wrote one at
        // all.
        fixture.meterMode = static_cast<int> (entry.getProperty ("meterMode", 0));
        fixture.pluginUri = entry["plugin"].toString();
        fixture.channels = static_cast<int> (entry.getProperty ("channels", 0));
        fixture.ports = numbersOf (entry["ports"]);

        // One bad entry is reported and skipped; the rest of the list is still read.
        if (kind == kKindNames.end() || fixture.name.isEmpty() || ! fixture.file.existsAsFile()
            || (fixture.resaved != juce::File() && ! fixture.resaved.existsAsFile()) || fixture.values.empty())
        {
            problems.add (list.getFullPathName() + ": entry '" + fixture.name
                          + "' lacks a known kind, its file, its resaved file or its values");
            continue;
        }
        fixture.kind = kind->second;
        into.push_back (fixture);
    }
}
} // namespace

double RecordedParameter::plainOf (double normalised) const
{
    // Example: minimum 0, maximum 1, step 0.001, skew 1 and a normalised 0.12345 give 0.12345,
    // snapped to the step as 0.123; snapToLegalValue also clamps into the range.
    juce::NormalisableRange<double> range (minimum, maximum, step, skew);
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}

std::vector<RecordedParameter> recordedParameters (const juce::File& versionFolder, juce::String& problem)
{
    std::vector<RecordedParameter> parameters;
    const auto json = readJson (versionFolder.getChildFile ("identities.json"), problem);
    // A missing file, broken JSON and a file without a parameters array all end here with an empty
    // list; problem keeps readJson's reason when it gave one.
    if (! json["parameters"].isArray())
    {
        problem =
            versionFolder.getFileName() + "/identities.json: " + (problem.isNotEmpty() ? problem : "no parameters");
        return parameters;
    }
    for (const auto& entry : *json["parameters"].getArray())
    {
        RecordedParameter parameter;
        parameter.index = entry["index"];
        parameter.id = entry["id"].toString();
        parameter.minimum = entry["minimum"];
        parameter.maximum = entry["maximum"];
        parameter.step = entry["step"];
        parameter.skew = entry["skew"];
        if (const auto* choices = entry["choices"].getArray())
            for (const auto& choice : *choices)
                parameter.choices.add (choice.toString());
        parameters.push_back (parameter);
    }
    return parameters;
}

juce::File fixtureRoot()
{
    return juce::File (ZUVO_FIXTURE_DIR);
}

juce::Array<juce::File> versionFolders()
{
    // A version's folder is named by its number; other suites keep fixtures of their own beside them.
    auto folders = fixtureRoot().findChildFiles (juce::File::findDirectories, false);
    // "1.2.3" stays; "golden" and "1.2" go for lacking two dots, and "1.2.x" for its letter.
    folders.removeIf (
        [] (const juce::File& folder)
        {
            return ! folder.getFileName().matchesWildcard ("*.*.*", false)
                   || ! folder.getFileName().containsOnly ("0123456789.");
        });
    // olderThan makes the order numeric, so the newest version comes last.
    std::sort (folders.begin(), folders.end(), olderThan);
    return folders;
}

juce::var readJson (const juce::File& file, juce::String& problem)
{
    // problem is written only on failure; on success it keeps whatever the caller passed in.
    if (! file.existsAsFile())
    {
        problem = "missing";
        return {};
    }
    juce::var parsed;
    const auto result = juce::JSON::parse (file.loadFileAsString(), parsed);
    if (result.failed())
    {
        problem = result.getErrorMessage();
        return {};
    }
    return parsed;
}

std::vector<Fixture> allFixtures (juce::StringArray& problems)
{
    std::vector<Fixture> fixtures;
    for (const auto& folder : versionFolders())
    {
        // Several lists, because more than one program made the fixtures of a version.
        auto lists = folder.findChildFiles (juce::File::findFiles, false, "fixtures*.json");
        // Sorting by file name fixes the order fixtures come in, which the directory listing does
        // not.
        lists.sort();
        for (const auto& list : lists)
            readList (folder, list, fixtures, problems);
    }
    // An empty result is itself a problem, so a wrong fixture root fails instead of passing with
    // nothing checked.
    if (fixtures.empty())
        problems.add ("no fixtures under " + fixtureRoot().getFullPathName());
    return fixtures;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A file that cannot be read leaves the block empty.
    file.loadFileAsData (bytes);
    return bytes;
}

namespace
{
size_t firstDifferenceFrom (const juce::MemoryBlock& a, const juce::MemoryBlock& b, size_t from)
{
    // Stops at the end of the shorter block, so when one is a prefix of the other the result is
    // the shorter's size.
    auto at = from;
    while (at < a.getSize() && at < b.getSize() && a[at] == b[at])
        ++at;
    return at;
}

/** The bytes around a position, printable as they are and the rest in hex. */
std::string around (const juce::MemoryBlock& bytes, size_t at)
{
    std::string text;
    // Up to 24 bytes before the position and 40 from it, clipped to the block: at 10 in a 30-byte
    // block it shows bytes 0 to 29.
    for (auto i = at > 24 ? at - 24 : 0; i < juce::jmin (bytes.getSize(), at + 40); ++i)
    {
        const auto c = static_cast<unsigned char> (bytes[i]);
        char hex[8];
        std::snprintf (hex, sizeof (hex), "\\x%02X", c);
        text += c >= 32 && c < 127 ? std::string (1, static_cast<char> (c)) : std::string (hex);
    }
    return text;
}

std::string differenceAt (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual, size_t at)
{
    return "at byte " + std::to_string (at) + ":\n  expected ..." + around (expected, at) + "\n  got      ..."
           + around (actual, at);
}
} // namespace

std::string firstDifference (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    // Equal blocks give the empty string, which callers take as a match.
    if (expected == actual)
        return {};

    const auto at = firstDifferenceFrom (expected, actual, 0);
    auto text = "expected " + std::to_string (expected.getSize()) + " bytes, got " + std::to_string (actual.getSize())
                + "; first difference " + differenceAt (expected, actual, at);

    // A state block's length comes first and differs whenever the text does; say where the text does.
    constexpr size_t header = 8;
    const auto inText = firstDifferenceFrom (expected, actual, header);
    // Only when the first difference falls in the 8-byte header and the blocks still differ past
    // it. Example: expected 108 bytes, got 109, first difference at byte 4 in the length; the scan
    // from byte 8 finds where the texts part, or stops at 108 when one text extends the other,
    // still below 109 and so reported.
    if (at < header && inText < juce::jmax (expected.getSize(), actual.getSize()))
        text +=
            "\nafter the first " + std::to_string (header) + " bytes, first " + differenceAt (expected, actual, inText);
    return text;
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    // Needs the four-byte tag, the four-byte length and at least one byte of text.
    if (data == nullptr || size < 9 || std::memcmp (bytes, "VC2!", 4) != 0)
        return {};

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The declared text length must fit in the data after the 8-byte header; bytes beyond it are
    // ignored.
    if (length + 8u > size)
        return {};

    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, static_cast<int> (length)));
}

juce::StringArray compareBlockWithRecord (const juce::XmlElement& state, const Fixture& fixture)
{
    juce::StringArray problems;
    for (const auto& [id, expected] : fixture.values)
    {
        // The first child whose id attribute matches; a parameter missing from the state is
        // reported, not compared.
        const auto* param = state.getChildByAttribute ("id", id);
        if (param == nullptr || ! param->hasAttribute ("value"))
        {
            problems.add (id + ": no value in the state written after loading");
            continue;
        }
        const auto value = param->getDoubleAttribute ("value");
        // Written as a negated <= so that a NaN value fails.
        if (! (std::abs (value - expected) <= kValueTolerance))
            problems.add (id + ": " + juce::String (value, 6) + " instead of the recorded "
                          + juce::String (expected, 6));
    }

    // A state without a meterMode attribute reads as 0, which matches a fixture whose list left it
    // out, as that also defaults to 0.
    const auto meterMode = state.getIntAttribute ("meterMode", 0);
    if (meterMode != fixture.meterMode)
        problems.add ("meterMode: " + juce::String (meterMode) + " instead of the recorded "
                      + juce::String (fixture.meterMode));
    return problems;
}
} // namespace zuvo::test::compat
