// The two symbols the bundle's binary exports: the plug-ins' and the UI's descriptors.

#include "Features.h"
#include "Lv2Instance.h"
#include "Lv2Ui.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>

namespace
{
using zuvo::lv2::Instance;
using zuvo::lv2::Ui;

Instance& instanceOf (LV2_Handle handle) noexcept
{
    return *static_cast<Instance*> (handle);
}

template <int numChannels>
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    try
    {
        return Instance::create (numChannels, rate, features).release();
    }
    catch (...)
    {
        return nullptr; // nothing may escape into the host
    }
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    instanceOf (handle).connectPort (port, data);
}

void activate (LV2_Handle handle)
{
    instanceOf (handle).activate();
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    instanceOf (handle).run (numSamples);
}

void deactivate (LV2_Handle handle)
{
    instanceOf (handle).deactivate();
}

void cleanup (LV2_Handle handle)
{
    delete static_cast<Instance*> (handle);
}

LV2_State_Status save (LV2_Handle handle,
                       LV2_State_Store_Function store,
                       LV2_State_Handle state,
                       uint32_t,
                       const LV2_Feature* const* features)
{
    return instanceOf (handle).save (store, state, features);
}

LV2_State_Status restore (LV2_Handle handle,
                          LV2_State_Retrieve_Function retrieve,
                          LV2_State_Handle state,
                          uint32_t,
                          const LV2_Feature* const* features)
{
    return instanceOf (handle).restore (retrieve, state, features);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

// clang-format off
const LV2_Descriptor stereo { zuvo::lv2::uri::stereo, instantiate<2>, connectPort, activate, run, deactivate, cleanup, extensionData };
const LV2_Descriptor mono   { zuvo::lv2::uri::mono,   instantiate<1>, connectPort, activate, run, deactivate, cleanup, extensionData };
// clang-format on

//==============================================================================
bool isOurs (const char* pluginUri) noexcept
{
    return pluginUri != nullptr
           && (std::strcmp (pluginUri, zuvo::lv2::uri::stereo) == 0
               || std::strcmp (pluginUri, zuvo::lv2::uri::mono) == 0);
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*,
                            const char* pluginUri,
                            const char*,
                            LV2UI_Write_Function write,
                            LV2UI_Controller controller,
                            LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    if (! isOurs (pluginUri) || widget == nullptr)
        return nullptr;

    Ui::HostFeatures host;
    host.instance = zuvo::lv2::findFeature<Instance> (features, LV2_INSTANCE_ACCESS_URI);
    host.parentWindow = zuvo::lv2::findFeature<void> (features, LV2_UI__parent);
    host.resize = zuvo::lv2::findFeature<const LV2UI_Resize> (features, LV2_UI__resize);
    host.touch = zuvo::lv2::findFeature<const LV2UI_Touch> (features, LV2_UI__touch);

    try
    {
        auto ui = Ui::create (host, write, controller);
        if (ui == nullptr)
            return nullptr;
        *widget = ui->widget();
        return ui.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

void cleanupUi (LV2UI_Handle handle)
{
    delete static_cast<Ui*> (handle);
}

void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    static_cast<Ui*> (handle)->portEvent (port, size, format, buffer);
}

int idle (LV2UI_Handle handle)
{
    return static_cast<Ui*> (handle)->idle();
}

const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { idle };
    return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
}

const LV2UI_Descriptor ui { zuvo::lv2::uri::ui, instantiateUi, cleanupUi, portEvent, uiExtensionData };
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    switch (index)
    {
        case 0:
            return &stereo;
        case 1:
            return &mono;
        default:
            return nullptr;
    }
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &ui : nullptr;
}
