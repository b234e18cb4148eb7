#include "PresetTurtle.h"

#include "PortLayout.h"
#include "TurtleText.h"

#include <sstream>

namespace zuvo::lv2::presets
{
namespace
{
using engine::kFactoryPresets;
using engine::kParameters;
using turtle::decimal;
using turtle::quoted;

constexpr const char* kPlugins[] = { uri::stereo, uri::mono };

/** What names a preset, in the manifest and in the preset file alike; the statement stays open. */
void writeHead (std::ostream& out, const char* plugin, const engine::FactoryPreset& preset)
{
    out << "<" << uriOf (plugin, preset) << ">\n"
        << "    a pset:Preset ;\n"
        << "    lv2:appliesTo <" << plugin << "> ;\n"
        << "    rdfs:label " << quoted (preset.name) << " ;\n";
}
} // namespace

std::string uriOf (const char* plugin, const engine::FactoryPreset& preset)
{
    return std::string (plugin) + ":preset:" + engine::identifierOf (preset);
}

std::string manifestStatements()
{
    std::ostringstream out;
    for (const char* plugin : kPlugins)
        for (const auto& preset : kFactoryPresets)
        {
            writeHead (out, plugin, preset);
            out << "    rdfs:seeAlso <" << kFileName << "> .\n\n";
        }
    return out.str();
}

std::string presetFile (const std::function<std::string (const engine::FactoryPreset&)>& stateInBase64)
{
    std::ostringstream out;
    out << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        << "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

    for (const auto& preset : kFactoryPresets)
    {
        // Both plug-ins get the same block: it holds no channel count.
        const auto state = stateInBase64 (preset);

        for (const char* plugin : kPlugins)
        {
            writeHead (out, plugin, preset);
            out << "    rdfs:comment " << quoted (preset.description) << " ;\n"
                << "    lv2:port ";

            // Every value a decimal, even a choice's index or a switch, since hosts set ports
            // from float values only.
            for (uint32_t i = 0; i < kNumControls; ++i)
                out << (i == 0 ? "[\n" : " , [\n") << "        lv2:symbol " << quoted (kParameters[i].id) << " ;\n"
                    << "        pset:value " << decimal (portValue (kParameters[i], preset.values[i])) << "\n"
                    << "    ]";

            out << " ;\n"
                << "    state:state [\n"
                << "        <" << uri::stateKey << "> \"" << state << "\"^^xsd:base64Binary\n"
                << "    ] .\n\n";
        }
    }
    return out.str();
}
} // namespace zuvo::lv2::presets
