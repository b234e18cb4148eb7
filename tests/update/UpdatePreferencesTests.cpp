/*
 * Tests the auto-check preference store by pointing its folder at a fresh temporary directory and
 * reading the settings file back. Each test writes, damages or blocks the settings file by hand,
 * then calls open() and isAutoCheckOn, or storeAutoCheck and reads the file again. SetUp must run
 * before any open(), so setFolderOverride is in place before a path is ever built. TearDown clears
 * the override before the folder is deleted. The last test uses no fixture and checks the default
 * location and the options that go with it.
 */
#include "UpdatePreferences.h"

#include <gtest/gtest.h>

namespace
{
/** Points the preference file into a fresh temporary folder, never the real home folder. */
class PreferenceFolder : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name, and createDirectory makes it a folder. The
    // assertion stops the test if that fails, so no later step writes into a folder the test did
    // not make.
    void SetUp() override
    {
        folder = juce::File::createTempFile ("zuvo-prefs");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        zuvo::update::prefs::setFolderOverride (folder);
    }

    void TearDown() override
    {
        // The empty File clears the override, so the next test, or a test without the fixture,
        // gets the default location again.
        zuvo::update::prefs::setFolderOverride ({});
        folder.deleteRecursively();
    }

    // This name must match the one preferenceFile() builds; OverrideDecidesWhereTheFileLives
    // checks that the two agree.
    juce::File file() const { return folder.getChildFile ("ZUVO COMP DRAV.settings"); }

    void writeAutoCheck (const juce::String& key, const juce::String& value)
    {
        // A complete PROPERTIES document with one VALUE entry, the layout a PropertiesFile stored
        // as XML uses, so the key and value reach the reader exactly as given.
        const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"" + key
                         + "\" val=\"" + value + "\"/>\n</PROPERTIES>\n";
        ASSERT_TRUE (file().replaceWithText (xml));
    }

    juce::File folder;
};

TEST_F (PreferenceFolder, OverrideDecidesWhereTheFileLives)
{
    EXPECT_EQ (zuvo::update::prefs::preferenceFile(), file())
        << zuvo::update::prefs::preferenceFile().getFullPathName();
}

TEST_F (PreferenceFolder, MissingFileMeansOn)
{
    // The fixture starts from an empty folder, so no settings file exists yet.
    ASSERT_FALSE (file().exists());
    auto prefs = zuvo::update::prefs::open();
    EXPECT_TRUE (zuvo::update::prefs::isAutoCheckOn (*prefs)) << "missing file";
    EXPECT_FALSE (file().exists()) << "reading created the file";
}

TEST_F (PreferenceFolder, StoredValueDecides)
{
    struct Case
    {
        const char* key;
        const char* value;
        bool on;
    };

    // Stored values are read as integers: "00", "no" and "" read as off, and "2" and "-1" read as
    // on. A key that differs only in case, or any other key, leaves the default on because key
    // names are compared case-sensitively.
    const Case cases[] = {
        { "autoCheckUpdates", "0", false },  { "autoCheckUpdates", "1", true },
        { "autoCheckUpdates", "2", true }, // any non-zero integer
        { "autoCheckUpdates", "-1", true },  { "autoCheckUpdates", "00", false },
        { "autoCheckUpdates", "no", false }, // integer value 0
        { "autoCheckUpdates", "", false },   { "AUTOCHECKUPDATES", "0", true }, // key case matters: this is not our key
        { "somethingElse", "0", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + "=\"" + c.value + "\"");
        // Each pass replaces the whole file, so a case never sees the key left by the one before.
        writeAutoCheck (c.key, c.value);
        auto prefs = zuvo::update::prefs::open();
        EXPECT_EQ (zuvo::update::prefs::isAutoCheckOn (*prefs), c.on) << "auto check";
    }
}

TEST_F (PreferenceFolder, UnreadableFileMeansOn)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    };

    // Each case leaves something at the file's path that yields no usable PROPERTIES document, so
    // the stored 0 must never take effect and the default stays on.
    const Case cases[] = {
        { "garbage text", [] (const juce::File& f) { f.replaceWithText ("autoCheckUpdates=0 \x01\x02 <<<"); } },
        { "other XML root",
          [] (const juce::File& f)
          { f.replaceWithText ("<SETTINGS><VALUE name=\"autoCheckUpdates\" val=\"0\"/></SETTINGS>"); } },
        { "truncated XML",
          [] (const juce::File& f)
          { f.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"autoCheckUpdates\" val=\"0\""); } },
        { "empty file", [] (const juce::File& f) { f.create(); } },
        { "a folder in its place", [] (const juce::File& f) { f.createDirectory(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // deleteRecursively also removes the folder that the last case leaves, which deleting a
        // plain file would not.
        file().deleteRecursively();
        c.make (file());
        ASSERT_TRUE (file().exists());

        auto prefs = zuvo::update::prefs::open();
        EXPECT_TRUE (zuvo::update::prefs::isAutoCheckOn (*prefs)) << "auto check";
    }
}

// The framework's parser can loop for ever on damaged XML, and the file is read as the window
// opens: a damaged file must be moved aside (kept for the user), read as empty, and replaced by
// a good one at the next save.
TEST_F (PreferenceFolder, ADamagedFileIsSetAsideReadAsOnAndReplacedAtTheNextSave)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    // Each text must be moved to the .damaged sibling with its bytes unchanged, rather than being
    // handed to the parser again by a later open().
    const Case cases[] = {
        { "an instruction inside the root, then text",
          "<PROPERTIES><VALUE name=\"autoCheckUpdates\" val=\"0\"/><?p?>x</PROPERTIES>" },
        { "a tag cut by another",
          "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"autoCheckUpdates\" val=\"0\"/<?xml >"
          "<VALUE name=\"a\" val=\"?>1\"/>x</PROPERTIES>" },
        { "entities of a document type",
          "<!DOCTYPE p [<!ENTITY a \"0\">]><PROPERTIES><VALUE name=\"autoCheckUpdates\" val=\"&a;\"/>"
          "</PROPERTIES>" },
        { "cut off", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"autoCheckUpdates\" val=\"0\"/>" },
    };

    // The set-aside copy sits in the same folder, named after the settings file plus ".damaged".
    const auto aside = file().getSiblingFile (file().getFileName() + ".damaged");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file().deleteFile();
        ASSERT_TRUE (file().replaceWithText (c.text));

        auto prefs = zuvo::update::prefs::open();
        EXPECT_TRUE (zuvo::update::prefs::isAutoCheckOn (*prefs)) << "a damaged file reads as empty";
        EXPECT_FALSE (file().exists()) << "the damaged file is still where the next window reads it";
        EXPECT_EQ (aside.loadFileAsString(), juce::String (c.text)) << "the damaged file is not kept beside";

        // Storing through the same prefs must write a new file where the damaged one was, and a
        // fresh open() must then read it as off.
        zuvo::update::prefs::storeAutoCheck (*prefs, false);
        EXPECT_FALSE (zuvo::update::prefs::isAutoCheckOn (*zuvo::update::prefs::open()))
            << "the next save writes a file the next window reads";
    }
}

TEST_F (PreferenceFolder, StoringLandsInTheFileAtOnce)
{
    auto prefs = zuvo::update::prefs::open();

    // Going off, on, off makes each value differ from the one before it, so a file left by the
    // last pass cannot satisfy the check.
    for (const auto on : { false, true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        zuvo::update::prefs::storeAutoCheck (*prefs, on);

        // Read back while prefs is still alive: the write must not wait for its destruction.
        const auto xml = juce::parseXML (file());
        ASSERT_NE (xml, nullptr) << "file not written";
        EXPECT_TRUE (xml->hasTagName ("PROPERTIES")) << xml->getTagName();

        // The entry is found by its name attribute; the boolean must be stored as the text "1" or
        // "0" in val.
        const auto* value = xml->getChildByAttribute ("name", "autoCheckUpdates");
        ASSERT_NE (value, nullptr) << "key missing";
        EXPECT_TRUE (value->hasTagName ("VALUE")) << value->getTagName();
        EXPECT_EQ (value->getStringAttribute ("val"), juce::String (on ? "1" : "0")) << "stored text";

        // A second open() reads only the file, so this checks what reached the disk rather than
        // what prefs holds in memory.
        EXPECT_EQ (zuvo::update::prefs::isAutoCheckOn (*zuvo::update::prefs::open()), on)
            << "a new window reads it back";
    }
}

TEST_F (PreferenceFolder, FailingToWriteIsIgnored)
{
    // A directory at the file's path makes the save fail. storeAutoCheck must still change the
    // value that the open prefs reports, and it must leave the directory where it is.
    file().createDirectory(); // the file cannot be written
    auto prefs = zuvo::update::prefs::open();
    zuvo::update::prefs::storeAutoCheck (*prefs, false);
    EXPECT_FALSE (zuvo::update::prefs::isAutoCheckOn (*prefs)) << "the open window still follows the toggle";
    EXPECT_TRUE (file().isDirectory()) << "the folder in the way was replaced";
}

TEST (UpdatePreferences, DefaultFileFollowsTheFrameworkRuleForItsOptions)
{
    // With no fixture, clearing the override exposes the real default path, which must agree with
    // options().getDefaultFile(), XML storage and case-sensitive keys.
    zuvo::update::prefs::setFolderOverride ({});
    const auto f = zuvo::update::prefs::preferenceFile();
    EXPECT_EQ (f.getFileName(), juce::String ("ZUVO COMP DRAV.settings")) << f.getFullPathName();
    EXPECT_EQ (f.getParentDirectory().getFileName(), juce::String ("ZUVO")) << f.getFullPathName();
    EXPECT_EQ (f, zuvo::update::prefs::options().getDefaultFile()) << f.getFullPathName();
    EXPECT_EQ (zuvo::update::prefs::options().storageFormat, juce::PropertiesFile::storeAsXML) << "storage format";
    EXPECT_FALSE (zuvo::update::prefs::options().ignoreCaseOfKeyNames) << "key case";
}
} // namespace
