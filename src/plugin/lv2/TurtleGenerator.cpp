// Writes the bundle's Turtle (manifest.ttl and the plug-ins' description) from the parameter
// table and the port layout, so that what hosts read is what the wrapper does.
//
//   zuvo-lv2-turtle <bundle folder> <binary file name> <version major.minor.patch>

#include "PortLayout.h"
#include "PresetTurtle.h"
#include "TurtleText.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace
{
using zuvo::engine::kParameters;
using zuvo::engine::kRatioChoices;
using zuvo::engine::ParameterInfo;
using zuvo::engine::ValueText;
namespace lv2 = zuvo::lv2;
using zuvo::lv2::turtle::decimal;
using zuvo::lv2::turtle::quoted;

constexpr const char* kName = "ZUVO COMP DRAV";
constexpr const char* kDescriptionFile = "zuvo-comp-drav.ttl";

const char* const kPrefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                              "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                              "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                              "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                              "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

/** The ports' units: each one of our own, so that hosts print a value as the plug-in's own text
    does (the vocabulary's units print six decimals), and converted to the vocabulary's unit for
    hosts that follow conversions. A unit the table gains later must be added here. */
struct Unit
{
    std::string_view symbol; // the parameter table's
    const char* name; // the end of its URI
    const char* label;
    const char* conversion; // units:conversion, or units:prefixConversion between SI prefixes
    const char* target; // in the units vocabulary
    const char* factor;
};

namespace units = zuvo::engine::units;

constexpr Unit kUnits[] = {
    { units::decibels, "decibel", "decibels", "units:conversion", "units:db", "1" },
    { units::milliseconds, "millisecond", "milliseconds", "units:conversion", "units:ms", "1" },
    { units::microseconds, "microsecond", "microseconds", "units:prefixConversion", "units:ms", "0.001" },
    { units::percent, "percent", "percent", "units:conversion", "units:pc", "1" },
};

const Unit* findUnit (std::string_view symbol)
{
    for (const auto& unit : kUnits)
        if (unit.symbol == symbol)
            return &unit;
    return nullptr;
}

std::string unitUri (const Unit& unit)
{
    return std::string ("<") + lv2::uri::stereo + ":" + unit.name + ">";
}

/** The printf format a host renders a port value with: the plug-in's own decimals and symbol. */
std::string renderFormat (const Unit& unit, int decimals)
{
    std::string symbol;
    for (const char c : unit.symbol)
        symbol += c == '%' ? std::string ("%%") : std::string (1, c);
    return "%." + std::to_string (decimals) + "f " + symbol;
}

/** The units the parameters use, each with the one number of decimals its parameters show;
    false, with a message, when a parameter's unit is unknown or two disagree on decimals. */
bool writeUnits (std::ostream& out)
{
    for (const auto& unit : kUnits)
    {
        int decimals = -1;
        for (const auto& info : kParameters)
        {
            if (unit.symbol != info.unit)
                continue;
            if (decimals >= 0 && decimals != info.decimals)
            {
                std::cerr << "zuvo-lv2-turtle: parameters in " << info.unit << " show different decimals\n";
                return false;
            }
            decimals = info.decimals;
        }
        if (decimals < 0)
            continue; // no parameter uses it

        out << unitUri (unit) << "\n"
            << "    a units:Unit ;\n"
            << "    rdfs:label " << quoted (unit.label) << " ;\n"
            << "    units:symbol " << quoted (unit.symbol) << " ;\n"
            << "    units:render " << quoted (renderFormat (unit, decimals)) << " ;\n"
            << "    " << unit.conversion << " [ units:factor " << unit.factor << " ; units:to " << unit.target
            << " ] .\n\n";
    }

    for (const auto& info : kParameters)
        if (*info.unit != '\0' && findUnit (info.unit) == nullptr)
        {
            std::cerr << "zuvo-lv2-turtle: no LV2 unit for \"" << info.unit << "\" of " << info.id << "\n";
            return false;
        }
    return true;
}

void writeControlPort (std::ostream& out, uint32_t index, const ParameterInfo& info)
{
    out << "    lv2:port [\n"
        << "        a lv2:InputPort, lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted (info.id) << " ;\n"
        << "        lv2:name " << quoted (info.name) << " ;\n";

    const bool whole = info.text == ValueText::choice || info.text == ValueText::toggle;
    const auto number = [&] (float plain)
    { return whole ? std::to_string (static_cast<int> (plain)) : decimal (lv2::portValue (info, plain)); };

    out << "        lv2:default " << number (info.defaultValue) << " ;\n"
        << "        lv2:minimum " << number (info.minimum) << " ;\n"
        << "        lv2:maximum " << number (info.maximum) << " ;\n";

    if (const auto* unit = findUnit (info.unit))
        out << "        units:unit " << unitUri (*unit) << " ;\n";

    switch (info.text)
    {
        case ValueText::choice:
            out << "        lv2:portProperty lv2:integer, lv2:enumeration ;\n";
            for (size_t i = 0; i < kRatioChoices.size(); ++i)
                out << "        lv2:scalePoint [ rdfs:label " << quoted (kRatioChoices[i]) << " ; rdf:value " << i
                    << " ] ;\n";
            break;
        case ValueText::toggle:
            out << "        lv2:portProperty lv2:toggled ;\n";
            break;
        case ValueText::unit:
        case ValueText::microseconds:
        case ValueText::percent:
            // The hosts' two scales: a skewed range reads best on the logarithmic one; a linear
            // one gets its steps.
            if (info.skew != 1.0f)
                out << "        lv2:portProperty pprops:logarithmic ;\n";
            else
                out << "        pprops:rangeSteps "
                    << static_cast<int> (std::lround ((info.maximum - info.minimum) / info.step)) + 1 << " ;\n";
            break;
    }

    out << "    ] ;\n";
}

/** The audio ports' groups, so that hosts know which port is which channel. */
std::string groupUri (const char* plugin, bool input)
{
    return std::string ("<") + plugin + (input ? ":in>" : ":out>");
}

void writeAudioPort (std::ostream& out, const char* plugin, uint32_t index, bool input, int channel, int numChannels)
{
    static const char* const sides[] = { "Left", "Right" };
    static const char* const suffixes[] = { "_l", "_r" };
    static const char* const designations[] = { "pg:left", "pg:right" };
    const std::string symbol = std::string (input ? "in" : "out") + (numChannels == 1 ? "" : suffixes[channel]);
    const std::string name =
        numChannels == 1 ? std::string (input ? "In" : "Out") : std::string (sides[channel]) + (input ? " In" : " Out");

    out << "    lv2:port [\n"
        << "        a " << (input ? "lv2:InputPort" : "lv2:OutputPort") << ", lv2:AudioPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted (symbol) << " ;\n"
        << "        lv2:name " << quoted (name) << " ;\n"
        << "        pg:group " << groupUri (plugin, input) << " ;\n"
        << "        lv2:designation " << (numChannels == 1 ? "pg:center" : designations[channel]) << " ;\n"
        << "    ] ;\n";
}

void writeGroups (std::ostream& out, const char* plugin, int numChannels)
{
    const char* kind = numChannels == 1 ? "pg:MonoGroup" : "pg:StereoGroup";
    out << groupUri (plugin, true) << "\n"
        << "    a " << kind << ", pg:InputGroup ;\n"
        << "    lv2:symbol \"in\" ;\n"
        << "    rdfs:label \"Input\" .\n\n"
        << groupUri (plugin, false) << "\n"
        << "    a " << kind << ", pg:OutputGroup ;\n"
        << "    lv2:symbol \"out\" ;\n"
        << "    rdfs:label \"Output\" ;\n"
        << "    pg:source " << groupUri (plugin, true) << " .\n\n";
}

struct Version
{
    int major = 0, minor = 0, patch = 0;
};

void writePlugin (std::ostream& out, const char* uri, int numChannels, const Version& version)
{
    // LV2 has no major version and reads an odd number, or a minor version of 0, as a
    // development build that hosts may hide: every release maps to even numbers, in order.
    const int lv2Minor = 2 * (100 * version.major + version.minor);
    const int lv2Micro = 2 * version.patch;

    out << "<" << uri << ">\n"
        << "    a lv2:Plugin, lv2:CompressorPlugin, doap:Project ;\n"
        << "    doap:name " << quoted (numChannels == 1 ? std::string (kName) + " (mono)" : kName) << " ;\n"
        << "    doap:maintainer [ foaf:name \"ZUVO\" ] ;\n"
        << "    lv2:minorVersion " << lv2Minor << " ;\n"
        << "    lv2:microVersion " << lv2Micro << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options, bufsz:boundedBlockLength ;\n"
        << "    opts:supportedOption bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui <" << lv2::uri::ui << "> ;\n"
        << "    pg:mainInput " << groupUri (uri, true) << " ;\n"
        << "    pg:mainOutput " << groupUri (uri, false) << " ;\n";

    for (uint32_t i = 0; i < lv2::kNumControls; ++i)
        writeControlPort (out, i, kParameters[i]);

    // Not on the generic controls: the host has its own bypass button and reads the latency.
    out << "    lv2:port [\n"
        << "        a lv2:InputPort, lv2:ControlPort ;\n"
        << "        lv2:index " << lv2::kEnabledPort << " ;\n"
        << "        lv2:symbol \"enabled\" ;\n"
        << "        lv2:name \"Enabled\" ;\n"
        << "        lv2:designation lv2:enabled ;\n"
        << "        lv2:default 1 ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum 1 ;\n"
        << "        lv2:portProperty lv2:toggled, lv2:connectionOptional, pprops:notOnGUI ;\n"
        << "    ] ;\n"
        << "    lv2:port [\n"
        << "        a lv2:OutputPort, lv2:ControlPort ;\n"
        << "        lv2:index " << lv2::kLatencyPort << " ;\n"
        << "        lv2:symbol \"latency\" ;\n"
        << "        lv2:name \"Latency\" ;\n"
        << "        lv2:designation lv2:latency ;\n"
        << "        units:unit units:frame ;\n"
        << "        lv2:portProperty lv2:reportsLatency, lv2:integer, lv2:connectionOptional, pprops:notOnGUI ;\n"
        << "    ] ;\n";

    for (int ch = 0; ch < numChannels; ++ch)
        writeAudioPort (out, uri, lv2::audioInputPort (ch), true, ch, numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
        writeAudioPort (out, uri, lv2::audioOutputPort (numChannels, ch), false, ch, numChannels);

    out << "    .\n\n";
    writeGroups (out, uri, numChannels);
}

std::string description (const Version& version, const std::string& binary, bool& ok)
{
    std::ostringstream out;
    out << kPrefixes;

    ok = writeUnits (out);

    // The key of the state block, which the factory presets write out (base64, as hosts save an
    // atom:Chunk): a property must be described to pass the validator.
    out << "<" << lv2::uri::stateKey << ">\n"
        << "    a rdf:Property ;\n"
        << "    rdfs:label \"state\" ;\n"
        << "    rdfs:comment \"The plug-in's state block: every parameter and the meter mode.\" ;\n"
        << "    rdfs:range xsd:base64Binary .\n\n";

    writePlugin (out, lv2::uri::stereo, 2, version);
    writePlugin (out, lv2::uri::mono, 1, version);

    // The editor, embedded in the host's window. It runs on the processor itself, so a host
    // that cannot give it the instance shows its generic controls instead.
    out << "<" << lv2::uri::ui << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << binary << "> ;\n"
        << "    lv2:requiredFeature ui:idleInterface, ui:parent, <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "    lv2:optionalFeature ui:fixedSize, ui:noUserResize, ui:resize, ui:touch, urid:map ;\n"
        << "    lv2:extensionData ui:idleInterface .\n";

    return out.str();
}

std::string manifest (const std::string& binary)
{
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n";

    for (const char* uri : { lv2::uri::stereo, lv2::uri::mono })
        out << "<" << uri << ">\n"
            << "    a lv2:Plugin ;\n"
            << "    lv2:binary <" << binary << "> ;\n"
            << "    rdfs:seeAlso <" << kDescriptionFile << "> .\n\n";

    out << "<" << lv2::uri::ui << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <" << kDescriptionFile << "> .\n\n";

    // The factory presets, so that hosts list them without reading the presets file; tools/presets
    // writes that, since the presets' state blocks take the processor to make.
    out << lv2::presets::manifestStatements();
    return out.str();
}

bool parseVersion (const std::string& text, Version& version)
{
    char tail = 0;
    return std::sscanf (text.c_str(), "%d.%d.%d%c", &version.major, &version.minor, &version.patch, &tail) == 3
           && version.major >= 0 && version.minor >= 0 && version.minor < 100 && version.patch >= 0;
}

bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (! file)
        std::cerr << "zuvo-lv2-turtle: cannot write " << path << "\n";
    return static_cast<bool> (file);
}
} // namespace

int main (int argc, char** argv)
{
    Version version;
    if (argc != 4 || ! parseVersion (argv[3], version))
    {
        std::cerr << "usage: zuvo-lv2-turtle <bundle folder> <binary file name> <version major.minor.patch>\n";
        return 2;
    }

    const std::string folder = argv[1], binary = argv[2];
    bool ok = true;
    const auto plugins = description (version, binary, ok);

    return ok && writeFile (folder + "/manifest.ttl", manifest (binary))
                   && writeFile (folder + "/" + kDescriptionFile, plugins)
               ? 0
               : 1;
}
