#pragma once

#include <string>

namespace zuvo::presets
{
/** The class ID of the audio processor class that a built VST3 module's factory reports, as the
    32 hexadecimal digits a .vstpreset header carries; empty, with the reason in error, when the
    module cannot be loaded or has no such class. */
std::string audioClassIdOfModule (const std::string& sharedObject, std::string& error);
} // namespace zuvo::presets
