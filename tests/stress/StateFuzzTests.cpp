// Session files get cut short, corrupted on disk or written by something else entirely.
// Whatever bytes arrive, loading them must not crash, must not let a value out of its
// range, and a block that is not whole must change nothing at all.

#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace zuvo::test;

namespace
{
struct Snapshot
{
    std::map<juce::String, float> values;
    juce::var meterMode;

    bool operator== (const Snapshot& other) const { return values == other.values && meterMode == other.meterMode; }
};

Snapshot snapshot (ZuvoCompAudioProcessor& p)
{
    Snapshot s;
    s.values = parameterValues (p);
    s.meterMode = p.apvts.state.getProperty ("meterMode");
    return s;
}

juce::String describe (const Snapshot& s)
{
    juce::String text;
    for (const auto& [id, value] : s.values)
        text << id << "=" << value << " ";
    return text << "meterMode=" << s.meterMode.toString();
}

void load (ZuvoCompAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** Every value finite and inside its parameter's range; empty when all is well. */
juce::String rangeProblem (ZuvoCompAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const float value = p.apvts.getRawParameterValue (ranged.getParameterID())->load();
        const auto& range = ranged.getNormalisableRange();
        if (! std::isfinite (value) || value < range.start || value > range.end)
            return ranged.getParameterID() + " = " + juce::String (value);
    }
    return {};
}

/** Valid blocks of different states, the seeds every mutation starts from. */
std::vector<juce::MemoryBlock> makeCorpus()
{
    std::vector<juce::MemoryBlock> corpus;
    juce::Random random (1);
    for (int i = 0; i < 6; ++i)
    {
        ZuvoCompAudioProcessor p;
        if (i > 0)
            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());
        p.apvts.state.setProperty ("meterMode", i % 2, nullptr);
        corpus.push_back (saveState (p));
    }
    corpus.push_back (stateEnvelope (
        "<zuvocomp meterMode=\"1\"><PARAM id=\"input\" value=\"12.5\"/><PARAM id=\"bogus\" value=\"3\"/></zuvocomp>"));
    return corpus;
}

const char kXmlAlphabet[] = "<>/=\"' &;#!?-[]x0123456789.eE+-naifPARMZUVOCOMPidvalue\n\t";

// Markup that cuts a tag short, and declarations that a whole state never holds inside its root.
// A declaration that ends further on, and text after one, once sent the framework's parser
// round a loop for ever.
const char* const kCuttingMarkup[] = { "<?xml >", "<?p?>", "<", "<PARAM id=\"mix\" value=\"1\"/>", "<!-- -->" };
const char* const kDeclarations[] = { "<?xml >",
                                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                      "<?p?>",
                                      "<!DOCTYPE ZUVOCOMP>" };
const char* const kTextAfterMarkup[] = { "", "t", "200000174343586\"/>", " 0.5 ", "?>" };

template <typename Table>
const char* pick (const Table& table, juce::Random& random)
{
    return table[random.nextInt (static_cast<int> (std::size (table)))];
}

/** The XML text of a well-formed block: between the header and the closing zero. */
std::string textOf (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()) + 8, block.getSize() - 9 };
}

void writeLengthField (char* block, juce::uint32 length)
{
    for (int b = 0; b < 4; ++b)
        block[4 + b] = static_cast<char> ((length >> (8 * b)) & 0xff);
}

juce::MemoryBlock envelope (const std::string& text, juce::uint32 length)
{
    juce::MemoryBlock block (8 + text.size() + 1, true);
    auto* bytes = static_cast<char*> (block.getData());
    std::memcpy (bytes, "VC2!", 4);
    writeLengthField (bytes, length);
    std::memcpy (bytes + 8, text.data(), text.size());
    return block;
}

/** Where one tag of the text ends with "/>", chosen at random; npos when none does. */
size_t someEmptyTagEnd (const std::string& text, juce::Random& random)
{
    std::vector<size_t> ends;
    for (auto at = text.find ("/>"); at != std::string::npos; at = text.find ("/>", at + 1))
        ends.push_back (at);
    return ends.empty() ? std::string::npos
                        : ends[static_cast<size_t> (random.nextInt (static_cast<int> (ends.size())))];
}

/** A tag cut before its '>' by markup of another, now and then with "?>" somewhere after it;
    false if the text has no tag to cut. */
bool cutATag (std::string& text, juce::Random& random)
{
    const auto at = someEmptyTagEnd (text, random);
    if (at == std::string::npos)
        return false;
    text.replace (at + 1, 1, pick (kCuttingMarkup, random));
    if (random.nextBool())
        text.insert (at + 2 + static_cast<size_t> (random.nextInt (static_cast<int> (text.size() - at - 1))), "?>");
    return true;
}

/** A declaration, instruction or document type between two children, maybe with text after;
    false if the text has no child to put it after. */
bool declareInsideTheRoot (std::string& text, juce::Random& random)
{
    const auto at = someEmptyTagEnd (text, random);
    if (at == std::string::npos)
        return false;
    text.insert (at + 2, std::string (pick (kDeclarations, random)) + pick (kTextAfterMarkup, random));
    return true;
}

/** Corrupts a few bytes the way a damaged file or a careless writer would. */
void mutate (juce::MemoryBlock& block, juce::Random& random)
{
    const int edits = 1 + random.nextInt (8);
    for (int e = 0; e < edits && block.getSize() > 0; ++e)
    {
        auto* bytes = static_cast<char*> (block.getData());
        const int size = static_cast<int> (block.getSize());
        const int at = random.nextInt (size);
        switch (random.nextInt (7))
        {
            case 0:
                bytes[at] = static_cast<char> (bytes[at] ^ (1 << random.nextInt (8)));
                break;
            case 1:
                bytes[at] = kXmlAlphabet[random.nextInt (static_cast<int> (sizeof (kXmlAlphabet) - 1))];
                break;
            case 2:
                block.removeSection (static_cast<size_t> (at),
                                     static_cast<size_t> (1 + random.nextInt (juce::jmin (16, size - at))));
                break;
            case 3:
            {
                const int len = 1 + random.nextInt (juce::jmin (24, size - at));
                juce::MemoryBlock copy (bytes + at, static_cast<size_t> (len));
                block.insert (copy.getData(), copy.getSize(), static_cast<size_t> (random.nextInt (size)));
                break;
            }
            case 4:
                bytes[at] = static_cast<char> (random.nextInt (256));
                break;
            case 5:
            {
                const auto* markup = random.nextBool() ? pick (kCuttingMarkup, random) : pick (kDeclarations, random);
                const auto inserted = std::string (markup) + pick (kTextAfterMarkup, random);
                block.insert (inserted.data(), inserted.size(), static_cast<size_t> (at));
                break;
            }
            default:
                // The length field: too short, too long, negative.
                if (size >= 8)
                {
                    const juce::uint32 lengths[] = {
                        0u, 1u, static_cast<juce::uint32> (random.nextInt (size)), 0x7fffffffu, 0x80000000u, 0xffffffffu
                    };
                    writeLengthField (bytes, lengths[random.nextInt (6)]);
                }
                break;
        }
    }
}

/** Values written into otherwise valid XML: numbers a parser may choke on or overflow with. */
const char* const kStrangeValues[] = {
    "",   "1e999",  "-1e999", "nan", "-nan", "inf",      "0x10",   "1e-320",  "99999999999999999999",
    "-5", "3.4e38", "1,5",    " 7 ", "true", "\xc3\xa9", "&#x31;", "4.9e-324"
};

/** Writes a block by hand, with strange values, odd ids, duplicates and nesting. */
juce::MemoryBlock strangeDocument (juce::Random& random)
{
    const char* const ids[] = { "input", "output", "attack", "release", "ratio",    "mix",
                                "trim",  "active", "INPUT",  "",        "meterMode" };
    juce::String xml = random.nextBool() ? "<ZUVOCOMP" : "<zuvocomp";
    if (random.nextBool())
        xml << " meterMode=\"" << kStrangeValues[random.nextInt (static_cast<int> (std::size (kStrangeValues)))]
            << "\"";
    xml << ">";
    const int children = random.nextInt (12);
    for (int c = 0; c < children; ++c)
    {
        const auto* value = random.nextBool()
                                ? kStrangeValues[random.nextInt (static_cast<int> (std::size (kStrangeValues)))]
                                : nullptr;
        xml << (random.nextInt (8) == 0 ? "<PARAMS" : "<PARAM") << " id=\""
            << ids[random.nextInt (static_cast<int> (std::size (ids)))] << "\"";
        if (value != nullptr)
            xml << " value=\"" << value << "\"";
        else if (random.nextBool())
            xml << " value=\"" << juce::String (random.nextDouble() * 2000.0 - 1000.0) << "\"";
        xml << (random.nextInt (10) == 0 ? "><PARAM id=\"mix\" value=\"0.5\"/></PARAM>" : "/>");
    }
    xml << (random.nextBool() ? "</ZUVOCOMP>" : "</zuvocomp>");
    return stateEnvelope (xml);
}

/** The text after the envelope's header, for failure messages. */
juce::String xmlText (const juce::MemoryBlock& block)
{
    const auto size = static_cast<int> (block.getSize());
    return size <= 8 ? juce::String()
                     : juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, size - 8).quoted();
}

int fuzzInputs()
{
    if (const char* text = std::getenv ("ZUVO_FUZZ_INPUTS"))
        return juce::jmax (1, std::atoi (text));
    return 300000;
}
} // namespace

TEST (StateFuzz, NothingCrashesNoValueLeavesItsRangeAndBrokenBlocksChangeNothing)
{
    const auto corpus = makeCorpus();
    const int inputs = fuzzInputs();

    ZuvoCompAudioProcessor p;
    prepare (p, 48000.0, 64);
    juce::AudioBuffer<float> audio (2, 64);
    juce::MidiBuffer midi;
    juce::Random random (20261213);

    ZuvoCompAudioProcessor start;
    for (auto* parameter : start.getParameters())
        parameter->setValueNotifyingHost (0.123f);
    const auto startBlock = saveState (start);

    int accepted = 0, refusedAsRequired = 0;
    for (int n = 0; n < inputs; ++n)
    {
        if (n % 1000 == 0)
            load (p, startBlock);

        const auto& seed = corpus[static_cast<size_t> (random.nextInt (static_cast<int> (corpus.size())))];
        const auto before = snapshot (p);
        juce::MemoryBlock input;
        bool mustChangeNothing = false;

        switch (n % 10)
        {
            case 0:
            case 1:
            case 2:
            {
                // Cut short anywhere before the end of its XML text.
                const auto whole = static_cast<int> (seed.getSize()) - 1;
                input = juce::MemoryBlock (seed.getData(), static_cast<size_t> (random.nextInt (whole)));
                mustChangeNothing = true;
                break;
            }
            case 3:
            {
                // Noise, some of it behind the right magic number.
                input.setSize (static_cast<size_t> (random.nextInt (600)));
                random.fillBitsRandomly (input.getData(), input.getSize());
                if (input.getSize() >= 4 && random.nextBool())
                    input.copyFrom (seed.getData(), 0, 4);
                mustChangeNothing = true;
                break;
            }
            case 4:
                input = strangeDocument (random);
                break;
            case 5:
            {
                // A cut tag or markup inside the root is never in a whole state; a length field
                // shorter than the text cuts it off, a longer one reads the text as it is.
                auto text = textOf (seed);
                const int damage = random.nextInt (3);
                const bool damaged =
                    (damage == 0 && cutATag (text, random)) || (damage == 1 && declareInsideTheRoot (text, random));

                auto length = static_cast<juce::uint32> (text.size());
                const int lengthField = random.nextInt (3);
                if (lengthField == 1)
                    length -= static_cast<juce::uint32> (1 + random.nextInt (static_cast<int> (length) - 1));
                else if (lengthField == 2)
                    length =
                        random.nextBool() ? length + static_cast<juce::uint32> (1 + random.nextInt (64)) : 0x7fffffffu;

                input = envelope (text, length);
                mustChangeNothing = damaged || lengthField == 1;
                break;
            }
            default:
                input = seed;
                mutate (input, random);
                break;
        }

        p.setStateInformation (input.getData(), static_cast<int> (input.getSize()));
        const auto after = snapshot (p);

        if (mustChangeNothing)
        {
            ASSERT_TRUE (after == before) << "input " << n << " (" << input.getSize() << " bytes) changed "
                                          << describe (before) << " into " << describe (after);
            ++refusedAsRequired;
            continue;
        }

        const auto problem = rangeProblem (p);
        ASSERT_TRUE (problem.isEmpty()) << "input " << n << " left " << problem << "; it read " << xmlText (input);
        if (! (after == before))
            ++accepted;

        // Now and then: the loaded state saves, reloads elsewhere unchanged, and plays.
        if (n % 64 == 5)
        {
            ZuvoCompAudioProcessor other;
            load (other, saveState (p));
            ASSERT_TRUE (snapshot (other).values == after.values)
                << "input " << n << " does not survive a save and reload: " << describe (after) << " came back as "
                << describe (snapshot (other)) << "; it read " << xmlText (input) << "; it saved "
                << xmlText (saveState (p));

            audio.clear();
            audio.setSample (0, 0, 1.0f);
            p.processBlock (audio, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)))
                        << "input " << n << " made the audio non-finite";
        }
    }

    std::cout << "[ fuzz     ] " << inputs << " state blocks: " << refusedAsRequired << " broken ones refused, "
              << accepted << " damaged but readable ones loaded within range" << std::endl;
    EXPECT_GT (accepted, inputs / 50) << "the mutations never reach the loading code";
}
