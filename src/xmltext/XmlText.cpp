#include "XmlText.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <unordered_set>

namespace zuvo::xmltext
{
namespace
{
struct Scan
{
    Scan (XML_Parser parserToStop, const char* textToScan, std::size_t textSize)
        : parser (parserToStop),
          text (textToScan),
          size (textSize)
    {
    }

    XML_Parser parser;
    const char* text;
    std::size_t size;
    int depth = 0;
    std::unordered_set<std::string> names;
    bool refused = false;

    void refuse()
    {
        // Expat may still deliver a callback or two after being stopped.
        if (! refused)
            XML_StopParser (parser, XML_FALSE);
        refused = true;
    }

    bool addName (const XML_Char* name)
    {
        names.emplace (name);
        return static_cast<int> (names.size()) <= textLimits.distinctNames;
    }

    /** Expat hands values over decoded; in the tag as written, '&' starts a reference and
        nothing else. */
    bool tagWithinReferenceLimit() const
    {
        const auto start = XML_GetCurrentByteIndex (parser);
        const auto count = XML_GetCurrentByteCount (parser);
        if (start < 0 || count < 0 || static_cast<std::size_t> (start) + static_cast<std::size_t> (count) > size)
            return false;

        const auto* tag = text + start;
        return std::count (tag, tag + count, '&') <= textLimits.referencesPerTag;
    }
};

Scan& scanOf (void* userData)
{
    return *static_cast<Scan*> (userData);
}

void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
{
    auto& scan = scanOf (userData);
    bool within = ++scan.depth <= textLimits.depth && scan.addName (name) && scan.tagWithinReferenceLimit();

    int count = 0;
    for (auto** attribute = attributes; within && *attribute != nullptr; attribute += 2)
        within = ++count <= textLimits.attributesPerElement && scan.addName (*attribute);

    if (! within)
        scan.refuse();
}

void XMLCALL endElement (void* userData, const XML_Char*)
{
    --scanOf (userData).depth;
}

void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
{
    // Before or after the root the framework's parser steps over one; inside an element, one
    // followed by text is where it loops.
    auto& scan = scanOf (userData);
    if (scan.depth > 0)
        scan.refuse();
}

void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    scanOf (userData).refuse();
}

struct ParserDeleter
{
    void operator() (XML_ParserStruct* parser) const { XML_ParserFree (parser); }
};
} // namespace

bool isReadableText (const char* utf8, std::size_t numBytes)
{
    if (utf8 == nullptr || numBytes > static_cast<std::size_t> (INT_MAX))
        return false;

    // The framework's parser reads every text as UTF-8; so must this check, whatever the
    // declaration says.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
        return false;

    Scan scan (parser.get(), utf8, numBytes);
    XML_SetUserData (parser.get(), &scan);
    XML_SetElementHandler (parser.get(), startElement, endElement);
    XML_SetProcessingInstructionHandler (parser.get(), processingInstruction);
    XML_SetStartDoctypeDeclHandler (parser.get(), startDoctype);

    const auto status = XML_Parse (parser.get(), utf8, static_cast<int> (numBytes), XML_TRUE);
    return status == XML_STATUS_OK && ! scan.refused;
}
} // namespace zuvo::xmltext
