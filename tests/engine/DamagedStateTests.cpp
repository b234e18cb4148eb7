// Damaged or hostile state text: the load must end, in time that grows with the text's length
// alone, either with the tree or with a refusal that changes nothing. The framework's parser
// loops for ever on some of these, so a fault here shows as a test that never finishes.

#include "ProcessorFixture.h"
#include "StateFormat.h"
#include "XmlText.h"

#include <gtest/gtest.h>

using namespace zuvo::test;
using zuvo::xmltext::textLimits;

namespace
{
constexpr float kValueTolerance = 1.0e-4f;
constexpr float kMixBefore = 0.375f;
constexpr float kMixInText = 0.25f; // what the texts below set, when read

const juce::String kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
const juce::String kMixParam = "<PARAM id=\"mix\" value=\"0.25\"/>";

juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    const auto file = juce::File (ZUVO_DAMAGED_STATES_DIR).getChildFile (name);
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block;
}

struct Loaded
{
    bool changedNothing;
    float mix;
};

/** Loads the block into a processor whose values are all away from their defaults. */
Loaded loadIntoChangedProcessor (const juce::MemoryBlock& block)
{
    ZuvoCompAudioProcessor p;
    setParameter (p, "mix", kMixBefore);
    setParameter (p, "input", 42.3f);
    p.apvts.state.setProperty ("meterMode", 1, nullptr);
    const auto values = parameterValues (p);
    const auto state = p.apvts.copyState().toXmlString();

    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    return { parameterValues (p) == values && p.apvts.copyState().toXmlString() == state,
             p.apvts.getRawParameterValue ("mix")->load() };
}

juce::String repeated (const juce::String& text, int times)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() * static_cast<size_t> (times));
    for (int i = 0; i < times; ++i)
        result << text;
    return result;
}

juce::String numbered (const char* before, int count, const char* after)
{
    juce::String result;
    for (int i = 0; i < count; ++i)
        result << before << i << after;
    return result;
}
} // namespace

TEST (DamagedState, TheBlockThatHungTheHostIsRefusedAndChangesNothing)
{
    // A tag cut short by a stray declaration, and a length field shorter than the text.
    const auto block = fixture ("hang-cut-tag.state");
    ASSERT_EQ (block.getSize(), 403u) << "fixture size";

    const auto loaded = loadIntoChangedProcessor (block);
    EXPECT_TRUE (loaded.changedNothing);
    EXPECT_EQ (zuvo::engine::state::readBlock (block.getData(), static_cast<int> (block.getSize())), nullptr);
}

// Each of these is refused because the text is damaged: not well-formed, or holding something a
// saved state never holds and the framework's parser cannot be trusted with.
TEST (DamagedState, TextThatIsNotAPlainWellFormedDocumentIsRefused)
{
    struct Case
    {
        const char* name;
        juce::String xml;
    };
    const Case cases[] = {
        // The framework's parser loops for ever on these.
        { "a processing instruction followed by text", "<ZUVOCOMP><?p?>t" + kMixParam + "</ZUVOCOMP>" },
        { "a processing instruction, a space and text", "<ZUVOCOMP>" + kMixParam + " <?p?> 12\"/></ZUVOCOMP>" },
        { "a tag cut by a declaration that ends further on",
          "<ZUVOCOMP>" + kMixParam.dropLastCharacters (1) + "<?xml ><PARAM id=\"input\" value=\"1?>5\"/></ZUVOCOMP>" },
        // Well-formed, but never written by a save.
        { "a processing instruction inside the root", "<ZUVOCOMP><?p?>" + kMixParam + "</ZUVOCOMP>" },
        { "an XML declaration inside the root", "<ZUVOCOMP>" + kDeclaration + kMixParam + "</ZUVOCOMP>" },
        { "a document type", "<!DOCTYPE ZUVOCOMP><ZUVOCOMP>" + kMixParam + "</ZUVOCOMP>" },
        { "a document type whose entity gives the value",
          "<!DOCTYPE ZUVOCOMP [<!ENTITY v \"0.25\">]><ZUVOCOMP><PARAM id=\"mix\" value=\"&v;\"/></ZUVOCOMP>" },
        // Not well-formed; the framework's parser takes each of them.
        { "a '<' inside a value", "<ZUVOCOMP><PARAM id=\"mix\" value=\"0.25<\"/></ZUVOCOMP>" },
        { "an end tag that does not match", "<ZUVOCOMP><PARAM id=\"mix\" value=\"0.25\"></X></ZUVOCOMP>" },
        { "one attribute twice", "<ZUVOCOMP><PARAM id=\"mix\" value=\"0.25\" value=\"0.25\"/></ZUVOCOMP>" },
        { "a value without quotes", "<ZUVOCOMP><PARAM id=\"mix\" value=0.25 /></ZUVOCOMP>" },
        { "a control character", "<ZUVOCOMP><PARAM id=\"mix\" value=\"0.25\x01\"/></ZUVOCOMP>" },
        { "an entity name in capitals", "<ZUVOCOMP><PARAM id=\"mix\" value=\"0.25&AMP;\"/></ZUVOCOMP>" },
        { "a tag name starting with a digit", "<ZUVOCOMP><1X/>" + kMixParam + "</ZUVOCOMP>" },
        { "text after the root that ends like it", "<ZUVOCOMP>" + kMixParam + "</ZUVOCOMP>t</ZUVOCOMP>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (loadIntoChangedProcessor (stateEnvelope (kDeclaration + c.xml)).changedNothing);
    }
}

// What a careful writer or a hand edit may put into a state still loads as before.
TEST (DamagedState, WellFormedTextAroundTheStateStillLoads)
{
    struct Case
    {
        const char* name;
        juce::String text;
    };
    const Case cases[] = {
        { "no declaration", "<ZUVOCOMP>" + kMixParam + "</ZUVOCOMP>" },
        { "a declaration naming another encoding: read as UTF-8 all the same",
          juce::String (
              juce::CharPointer_UTF8 ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ZUVOCOMP note=\"caf\xc3\xa9\">"))
              + kMixParam + "</ZUVOCOMP>" },
        { "a processing instruction before the root",
          kDeclaration + "<?editor indent=\"2\"?>\n<ZUVOCOMP>" + kMixParam + "</ZUVOCOMP>" },
        { "comments before, inside and between",
          kDeclaration + "<!-- a -->\n<ZUVOCOMP><!-- b -->" + kMixParam + "<!-- c --></ZUVOCOMP>" },
        { "text and a comment inside the root",
          kDeclaration + "<ZUVOCOMP>text<!-- c -->more" + kMixParam + "</ZUVOCOMP>" },
        { "line breaks and indentation",
          kDeclaration + "\n<ZUVOCOMP\n  meterMode = '0'>\n\t<PARAM id='mix'\n value='0.25' />\n</ZUVOCOMP>\n" },
        { "character references", kDeclaration + "<ZUVOCOMP><PARAM id=\"mix\" value=\"&#48;.2&#x35;\"/></ZUVOCOMP>" },
        { "children nested inside others",
          kDeclaration + "<ZUVOCOMP><X><Y a=\"&lt;&amp;&gt;\"/></X>" + kMixParam + "</ZUVOCOMP>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto loaded = loadIntoChangedProcessor (stateEnvelope (c.text));
        EXPECT_FALSE (loaded.changedNothing) << "refused";
        EXPECT_NEAR (loaded.mix, kMixInText, kValueTolerance) << "mix";
    }
}

// Nesting, attributes, names and references each cost the framework more than their length
// beyond some point; a text up to each limit loads, one step past it is refused.
TEST (DamagedState, NestingAttributesNamesAndReferencesLoadUpToTheirLimitsAndNoFurther)
{
    const int levels = textLimits.depth - 1; // below the root
    const int attributes = textLimits.attributesPerElement;
    const int names = textLimits.distinctNames - 4; // beside ZUVOCOMP, PARAM, id and value
    const int references = textLimits.referencesPerTag;

    struct Case
    {
        const char* name;
        juce::String atLimit, pastLimit;
    };
    const Case cases[] = {
        { "nesting depth",
          "<ZUVOCOMP>" + repeated ("<X>", levels) + repeated ("</X>", levels) + kMixParam + "</ZUVOCOMP>",
          "<ZUVOCOMP>" + repeated ("<X>", levels + 1) + repeated ("</X>", levels + 1) + kMixParam + "</ZUVOCOMP>" },
        { "attributes on the root",
          "<ZUVOCOMP " + numbered ("a", attributes, "=\"1\" ") + ">" + kMixParam + "</ZUVOCOMP>",
          "<ZUVOCOMP " + numbered ("a", attributes + 1, "=\"1\" ") + ">" + kMixParam + "</ZUVOCOMP>" },
        { "attributes on a child",
          "<ZUVOCOMP><X " + numbered ("a", attributes, "=\"1\" ") + "/>" + kMixParam + "</ZUVOCOMP>",
          "<ZUVOCOMP><X " + numbered ("a", attributes + 1, "=\"1\" ") + "/>" + kMixParam + "</ZUVOCOMP>" },
        { "references in one tag",
          "<ZUVOCOMP><X a=\"" + repeated ("&amp;", references) + "\"/>" + kMixParam + "</ZUVOCOMP>",
          "<ZUVOCOMP><X a=\"" + repeated ("&amp;", references / 2) + "\" b=\""
              + repeated ("&#48;", references - references / 2 + 1) + "\"/>" + kMixParam + "</ZUVOCOMP>" },
        { "distinct names",
          "<ZUVOCOMP>" + numbered ("<T", names, "/>") + kMixParam + "</ZUVOCOMP>",
          "<ZUVOCOMP>" + numbered ("<T", names + 1, "/>") + kMixParam + "</ZUVOCOMP>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto atLimit = loadIntoChangedProcessor (stateEnvelope (kDeclaration + c.atLimit));
        EXPECT_FALSE (atLimit.changedNothing) << "refused at the limit";
        EXPECT_NEAR (atLimit.mix, kMixInText, kValueTolerance) << "mix at the limit";
        EXPECT_TRUE (loadIntoChangedProcessor (stateEnvelope (kDeclaration + c.pastLimit)).changedNothing)
            << "past the limit";
    }
}
