#include "UpdateChecker.h"

#include <gtest/gtest.h>

namespace
{
struct VersionCase
{
    const char* published;
    const char* running;
    bool newer;
};

constexpr VersionCase kVersionCases[] = {
    { "1.0.1", "1.0.0", true },
    { "1.0.0", "1.0.0", false },
    { "1.0", "1.0.0", false }, // missing part counts as 0
    { "1.0.0.1", "1.0.0", true },
    { "1.0.0", "1.0", false },
    { "V1.2", "1.0.0", true },
    { "v1.0.1", "1.0.0", true },
    { "vV2", "1.0.0", true }, // every leading v goes
    { "  1.0.1\t", "1.0.0", true },
    { " v1.0.0 ", "1.0.0", false },
    { "1.10.0", "1.9.9", true }, // numbers, not text
    { "1.9.9", "1.10.0", false },
    { "0.9.9", "1.0.0", false },
    { "1.0.0-beta", "1.0.0", false }, // "0-beta" reads as 0
    { "1.0.1-beta", "1.0.0", true },
    { "2", "1.0.0", true },
    { "", "1.0.0", false },
    { "1.0.0", "", true },
    { "", "", false },
    { "v", "0.0.1", false },
    { "1..2", "1.0.1", true }, // empty part reads as 0
    { "1.", "1", false },
    { "1. 2", "1.1", true }, // atoi skips leading blanks
    { "1.+2", "1.1", true },
    { "1.-1", "1.0", false },
    { "1.x", "1.0", false },
    { "1.2x", "1.1", true },
    { "abc", "0", false },
    { "2147483647", "2147483646", true },
    // Parts too large for an int saturate instead of overflowing.
    { "99999999999999999999", "1.0.0", true },
    { "1.99999999999", "1.2147483647", false },
    { "1.99999999999", "1.2147483646", true },
    { "1.99999999999999999999999999", "1.99999999999", false },
    { "1.-99999999999", "1.-2147483647", false },
    { "1.-2147483647", "1.-99999999999", true },
};

TEST (VersionCompare, ReadsEachPartAsItsLeadingInteger)
{
    for (const auto& c : kVersionCases)
    {
        SCOPED_TRACE (juce::String ("published \"") + c.published + "\" running \"" + c.running + "\"");
        EXPECT_EQ (UpdateChecker::isNewer (c.published, c.running), c.newer) << "isNewer";

        // Newer is a strict order: never both ways round.
        if (c.newer)
        {
            EXPECT_FALSE (UpdateChecker::isNewer (c.running, c.published)) << "reverse order also newer";
        }
    }
}
} // namespace
