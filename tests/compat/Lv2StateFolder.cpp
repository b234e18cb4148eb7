/*
 * Saves and restores an LV2 instance's state through lilv, as a host does. save creates the
 * folder, builds a lilv state from the instance, takes port values from the host's callback, and
 * writes the state file into the folder. restore reads such a file, restores the plug-in's own
 * state into the instance, and collects the port values lilv hands back into a map by symbol. Two
 * small contexts carry the callback or the result map, together with the URID of the atom Float
 * type, through lilv's void* user pointer. getPortValue and setPortValue cast them back from
 * there.
 */
#include "Lv2StateFolder.h"

#include <lv2/atom/atom.h>

#include <cstring>

namespace zuvo::test::compat::lv2state
{
namespace
{
struct SaveContext
{
    const PortValue* portValue;
    LV2_URID floatType;
};

const void* getPortValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
{
    const auto& context = *static_cast<SaveContext*> (user);
    // A null answer sets size and type to zero, which tells lilv the host has no value for this
    // port, so none is stored.
    const float* value = (*context.portValue) (symbol);
    *size = value != nullptr ? sizeof (float) : 0;
    *type = value != nullptr ? context.floatType : 0;
    return value;
}

struct RestoreContext
{
    Restored* restored;
    LV2_URID floatType;
};

void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
{
    const auto& context = *static_cast<RestoreContext*> (user);
    // Only 4-byte values typed as atom Float are kept. Other port values are dropped without a
    // report.
    if (size == sizeof (float) && type == context.floatType)
    {
        float number = 0.0f;
        // memcpy avoids assuming lilv's buffer is aligned for a float. A repeated symbol
        // overwrites the earlier value.
        std::memcpy (&number, value, sizeof (float));
        context.restored->ports[symbol] = number;
    }
}
} // namespace

bool save (const Target& target, const PortValue& portValue, const juce::File& folder, std::string& error)
{
    // A failed directory creation stops the save before lilv is asked for anything.
    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName().toStdString();
        return false;
    }

    SaveContext context { &portValue, target.urids.map (LV2_ATOM__Float) };
    const auto directory = folder.getFullPathName().toStdString();
    // The three nulls are lilv's scratch, copy and link directories; only the save directory is
    // given. The flags let the plug-in store only plain, portable data.
    auto* state = lilv_state_new_from_instance (target.plugin,
                                                target.instance,
                                                &target.urids.mapFeatureData,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                directory.c_str(),
                                                getPortValue,
                                                &context,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                target.features);
    if (state == nullptr)
    {
        error = "lilv made no state of the instance";
        return false;
    }

    const int failed = lilv_state_save (target.world,
                                        &target.urids.mapFeatureData,
                                        &target.urids.unmapFeatureData,
                                        state,
                                        nullptr,
                                        directory.c_str(),
                                        kStateFileName);
    // The state is freed whether or not the save worked. error is filled only on failure.
    lilv_state_free (state);
    if (failed != 0)
        error = "lilv could not save into " + directory;
    return failed == 0;
}

Restored restore (const Target& target, const juce::File& stateFile)
{
    Restored restored;
    const auto path = stateFile.getFullPathName().toStdString();
    auto* state = lilv_state_new_from_file (target.world, &target.urids.mapFeatureData, nullptr, path.c_str());
    // An unreadable file gives loaded false and no ports.
    if (state == nullptr)
        return restored;

    RestoreContext context { &restored, target.urids.map (LV2_ATOM__Float) };
    lilv_state_restore (state, target.instance, setPortValue, &context, 0, target.features);
    lilv_state_free (state);
    // loaded is set only after lilv has restored into the instance.
    restored.loaded = true;
    return restored;
}
} // namespace zuvo::test::compat::lv2state
