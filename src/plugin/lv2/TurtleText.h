#pragma once

#include <charconv>
#include <string>
#include <string_view>

/** Literals as the bundle's Turtle files write them. */
namespace zuvo::lv2::turtle
{
/** A decimal literal, whatever the locale: the shortest text that reads back as the same float.
    Never in exponent form, which Turtle reads as a double: hosts that take only float port
    values would drop it. */
inline std::string decimal (float value)
{
    char text[64];
    const auto end = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed).ptr;
    std::string result (text, end);
    if (result.find ('.') == std::string::npos)
        result += ".0";
    return result;
}

inline std::string quoted (std::string_view text)
{
    std::string result = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}
} // namespace zuvo::lv2::turtle
