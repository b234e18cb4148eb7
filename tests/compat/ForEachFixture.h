#pragma once

#include "FixtureSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace zuvo::test::compat
{
/** Runs the check on every fixture of the given kinds, under a trace that names it. The fixtures
    are found when the test runs, so a version folder added later is checked without a rebuild; a
    test with none to check, or with a fixture list that cannot be read, fails. */
inline void forEachFixture (std::initializer_list<Kind> kinds, const std::function<void (const Fixture&)>& check)
{
    juce::StringArray problems;
    int checked = 0;
    for (const auto& fixture : allFixtures (problems))
    {
        if (std::find (kinds.begin(), kinds.end(), fixture.kind) == kinds.end())
            continue;
        SCOPED_TRACE ((fixture.label() + ", made by " + fixture.made).toStdString());
        check (fixture);
        ++checked;
    }
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
    EXPECT_GT (checked, 0) << "no fixtures of this kind under " << fixtureRoot().getFullPathName();
}
} // namespace zuvo::test::compat
