#include "DamagedFile.h"

#include "XmlText.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace zuvo::xmltext
{
namespace
{
bool isReadableFile (const std::filesystem::path& file, std::uintmax_t size)
{
    std::ifstream in (file, std::ios::binary);
    if (! in)
        return true; // nothing the framework could read either

    std::string text;
    text.reserve (static_cast<std::size_t> (size));
    text.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    if (in.bad())
        return true;

    constexpr char byteOrderMark[] = "\xef\xbb\xbf";
    const auto start = text.compare (0, 3, byteOrderMark) == 0 ? std::size_t { 3 } : std::size_t { 0 };
    return isReadableText (text.data() + start, text.size() - start);
}
} // namespace

FileCheck setAsideIfDamaged (const std::filesystem::path& file, std::uintmax_t maxBytes)
{
    std::error_code error;
    if (! std::filesystem::is_regular_file (file, error))
        return FileCheck::readable;

    const auto size = std::filesystem::file_size (file, error);
    if (! error && size <= maxBytes && isReadableFile (file, size))
        return FileCheck::readable;

    auto aside = file;
    aside += ".damaged";
    std::filesystem::rename (file, aside, error);
    return error ? FileCheck::unreadable : FileCheck::setAside;
}
} // namespace zuvo::xmltext
