#pragma once

#include <cstddef>

/** The check XML text read from outside passes before the framework's parser sees it: saved
    states, and the settings files the editor and the Standalone read. */
namespace zuvo::xmltext
{
/** How far such text may go before it counts as damaged. A saved state is two levels deep, uses
    five names and no references, a settings file less; the limits leave hand-edited and later
    files ample room while keeping a load linear in the text's length: the framework's parser and its trees
    recurse once per level and walk every ancestor for each child added, look an attribute up by
    walking its element's list, keep every tag and attribute name in one sorted global table,
    and copy an attribute's value so far for each reference in it. */
struct TextLimits
{
    int depth;
    int attributesPerElement;
    int distinctNames; // tag and attribute names together
    int referencesPerTag; // character and entity references in one start tag's values
};
inline constexpr TextLimits textLimits { 32, 256, 1024, 64 };

/** True when the text is one well-formed XML document, read as UTF-8 whatever it declares,
    with no document type, no processing instruction inside its root and within textLimits.

    Only such text may reach the framework's parser: a processing instruction followed by text
    inside an element sends it round one loop for ever, and it expands a document type's
    entities in quadratic time. */
bool isReadableText (const char* utf8, std::size_t numBytes);
} // namespace zuvo::xmltext
