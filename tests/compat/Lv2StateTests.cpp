// LV2 states saved by released versions, restored through lilv as a host restores a session into
// the built plug-ins: the state's Turtle from its folder, the plug-in's own state, then the ports.
#include "ForEachFixture.h"
#include "Lv2StateFolder.h"

using namespace zuvo::test::compat;
using zuvo::test::lv2::Plugin;
using zuvo::test::lv2::World;

namespace
{
constexpr const char* kStateKey = ZUVO_LV2_URI ":state";

lv2state::Target targetOf (Plugin& plugin)
{
    auto& world = World::get();
    return { world.world(), world.urids(), plugin.lilvPlugin(), plugin.lilvInstance(), plugin.features() };
}

bool hasPort (Plugin& plugin, const std::string& symbol)
{
    auto* node = lilv_new_string (World::get().world(), symbol.c_str());
    const bool found = lilv_plugin_get_port_by_symbol (plugin.lilvPlugin(), node) != nullptr;
    lilv_node_free (node);
    return found;
}

/** One saved state restored into a new instance as a host restores a session. */
void checkRestore (const Fixture& fixture)
{
    const bool ours = fixture.kind == Kind::lv2State;

    // The earlier build's states hold no ports of ours; a host applies them to the stereo plug-in.
    Plugin plugin (ours ? fixture.channels : 2, 48000.0);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    if (ours)
    {
        EXPECT_EQ (fixture.pluginUri, zuvo::test::lv2::uriFor (fixture.channels))
            << "LV2 hosts find the plug-in of a saved session by its URI";
    }

    const auto restored = lv2state::restore (targetOf (plugin), fixture.file);
    ASSERT_TRUE (restored.loaded) << "lilv cannot read " << fixture.file.getFullPathName();

    for (const auto& [symbol, value] : restored.ports)
    {
        if (hasPort (plugin, symbol))
            plugin.control (symbol.c_str()) = value;
        else if (ours)
            ADD_FAILURE() << "the session's port '" << symbol
                          << "' is gone: LV2 hosts restore port values by symbol, so a renamed port loses its "
                             "value from every saved session";
    }
    for (const auto& [symbol, value] : fixture.ports)
    {
        const auto found = restored.ports.find (symbol.toStdString());
        EXPECT_TRUE (found != restored.ports.end() && found->second == static_cast<float> (value))
            << symbol << ": lilv did not hand the host the recorded port value " << value;
    }

    // A block, so the plug-in takes the ports the host set.
    plugin.activate();
    juce::AudioBuffer<float> silence (plugin.numChannels, 512);
    silence.clear();
    plugin.process (silence, 512);

    std::vector<Plugin::StoredValue> stored;
    ASSERT_EQ (plugin.saveDirect (stored), LV2_STATE_SUCCESS);
    const auto block = std::find_if (stored.begin(), stored.end(), [] (const auto& v) { return v.key == kStateKey; });
    ASSERT_NE (block, stored.end()) << "the plug-in stores no state block under " << kStateKey;
    const auto state = parseStateBlock (block->data.data(), block->data.size());
    ASSERT_NE (state, nullptr) << "what the plug-in stores is no state block";
    EXPECT_EQ (compareBlockWithRecord (*state, fixture).joinIntoString ("\n"), "")
        << "the state the plug-in saves after the restore";

    if (fixture.resaved == juce::File())
        return;
    const auto folder = juce::File::createTempFile ("lv2state");
    const juce::ScopeGuard removeFolder { [&folder] { folder.deleteRecursively(); } };
    std::string error;
    ASSERT_TRUE (lv2state::save (
        targetOf (plugin), [&plugin] (const char* s) { return &plugin.control (s); }, folder, error))
        << error;
    for (const auto& file : fixture.resaved.getParentDirectory().findChildFiles (juce::File::findFiles, false))
        EXPECT_EQ (firstDifference (bytesOf (file), bytesOf (folder.getChildFile (file.getFileName()))), "")
            << file.getFileName() << ": saving again must write what " << fixture.version << " wrote";
}

} // namespace

TEST (SavedLv2States, RestoreTheRecordedValuesAndSaveTheSameTurtle)
{
    forEachFixture ({ Kind::lv2State, Kind::lv2EarlierState }, checkRestore);
}
