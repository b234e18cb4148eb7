#pragma once

#include <cstdint>
#include <filesystem>

namespace zuvo::xmltext
{
/** What became of a settings file before the framework reads it. */
enum class FileCheck
{
    readable, // absent, or text that passes isReadableText: the framework may read it
    setAside, // damaged, and renamed to the same name with ".damaged" added, replacing an older one
    unreadable // damaged and could not be moved: it must not be read
};

/** Checks an XML settings file (after a UTF-8 byte order mark, as the framework skips one) and
    moves a damaged one out of the way, so that the framework's parser never sees it and the
    user's file is kept for inspection. A file larger than maxBytes counts as damaged. */
FileCheck setAsideIfDamaged (const std::filesystem::path& file, std::uintmax_t maxBytes = 1u << 20);
} // namespace zuvo::xmltext
