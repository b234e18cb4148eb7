/*
 * Loads a built VST3 module with dlopen, enters it, and returns the ID of the first factory class
 * in the audio effect category as 32 uppercase hexadecimal digits. LoadedModule ties the library
 * handle and the ModuleEntry/ModuleExit pair to one scope. Every return from audioClassIdOfModule
 * therefore exits the module and unloads it. The factory is released before that scope ends.
 */
#include "Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace zuvo::presets
{
namespace
{
using ModuleEntry = bool (*) (void*);
using ModuleExit = bool (*)();
using GetFactory = Steinberg::IPluginFactory* (*) ();

/** Keeps the library loaded, and the module entered, for as long as it lives. */
class LoadedModule
{
public:
    // RTLD_NOW resolves every symbol at load, so an unresolved one makes dlopen fail here;
    // RTLD_LOCAL keeps the module's symbols out of the global namespace.
    explicit LoadedModule (const std::string& path)
        : handle (dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            return;

        // A Linux VST3 module must be entered before its factory is asked for anything.
        if (auto entry = reinterpret_cast<ModuleEntry> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);
    }

    ~LoadedModule()
    {
        if (handle == nullptr)
            return;
        // ModuleExit is called only when ModuleEntry returned true, so the two stay paired.
        if (entered)
            if (auto exit = reinterpret_cast<ModuleExit> (dlsym (handle, "ModuleExit")))
                exit();
        dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
};

std::string hexOf (const Steinberg::TUID cid)
{
    // Off Windows, a class ID's text form is its sixteen bytes in order.
    std::string text;
    char digits[3];
    for (int i = 0; i < 16; ++i)
    {
        // Casting to unsigned char first maps a byte such as -1 to 255, so it prints as FF instead
        // of a sign-extended value.
        std::snprintf (digits, sizeof (digits), "%02X", static_cast<unsigned> (static_cast<unsigned char> (cid[i])));
        text += digits;
    }
    return text;
}
} // namespace

std::string audioClassIdOfModule (const std::string& sharedObject, std::string& error)
{
    LoadedModule module (sharedObject);
    if (module.handle == nullptr)
    {
        // dlerror gives the reason the dlopen in LoadedModule failed, because no other dl call
        // comes in between.
        const char* reason = dlerror();
        error = "cannot load " + sharedObject + ": " + (reason != nullptr ? reason : "unknown reason");
        return {};
    }
    if (! module.entered)
    {
        error = sharedObject + " has no ModuleEntry, or it failed";
        return {};
    }

    const auto getFactory = reinterpret_cast<GetFactory> (dlsym (module.handle, "GetPluginFactory"));
    Steinberg::IPluginFactory* factory = getFactory != nullptr ? getFactory() : nullptr;
    if (factory == nullptr)
    {
        error = sharedObject + " has no plug-in factory";
        return {};
    }

    std::string classId;
    // The loop stops at the first class whose category matches. strncmp is bounded by the field's
    // size, so it never reads past a category that fills the whole field.
    for (Steinberg::int32 i = 0; i < factory->countClasses() && classId.empty(); ++i)
    {
        Steinberg::PClassInfo info {};
        if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
            && std::strncmp (info.category, kVstAudioEffectClass, sizeof (info.category)) == 0)
            classId = hexOf (info.cid);
    }
    // Released while the module is still loaded, since LoadedModule unloads it when this function
    // returns.
    factory->release();

    if (classId.empty())
        error = sharedObject + " reports no audio processor class";
    return classId;
}
} // namespace zuvo::presets
