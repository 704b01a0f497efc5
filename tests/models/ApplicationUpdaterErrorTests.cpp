/*
 * Pins the exact wording of Homebrew update failures, so any change of text shows up as a failed
 * test. Errors are built by static factories, and description() gives either a fixed sentence or
 * one made from the text handed to the factory. Equality is checked last, because it has to tell
 * apart both kinds and texts.
 */
#include "models/ApplicationUpdaterError.h"

#include <gtest/gtest.h>

TEST(ApplicationUpdaterError, DescriptionsAndEquality)
{
    EXPECT_EQ(ApplicationUpdaterError::timedOut().description(),
              QStringLiteral("Homebrew did not finish before the operation timed out."));
    EXPECT_EQ(ApplicationUpdaterError::outputLimitExceeded().description(),
              QStringLiteral("Homebrew produced more output than Sorvane could safely retain."));
    EXPECT_EQ(ApplicationUpdaterError::invalidCaskIdentifier(QStringLiteral("x y")).description(),
              QStringLiteral("Homebrew returned an invalid cask identifier: x y"));
    // The message passed in is the whole description, with no prefix, unlike the cask identifier
    // above.
    EXPECT_EQ(ApplicationUpdaterError::commandFailed(QStringLiteral("boom")).description(), QStringLiteral("boom"));
    EXPECT_EQ(ApplicationUpdaterError::homebrewNotInstalled().description(),
              QStringLiteral("Homebrew was not found in a standard installation location."));
    EXPECT_EQ(ApplicationUpdaterError::invalidResponse().description(),
              QStringLiteral("Homebrew returned update information Sorvane could not read."));
    EXPECT_EQ(ApplicationUpdaterError::noSelection().description(),
              QStringLiteral("Select at least one app to update."));

    EXPECT_EQ(ApplicationUpdaterError::timedOut(), ApplicationUpdaterError::timedOut());
    EXPECT_NE(ApplicationUpdaterError::timedOut(), ApplicationUpdaterError::outputLimitExceeded());
    // Same kind, different text: comparing the kind alone would wrongly call these equal.
    EXPECT_NE(ApplicationUpdaterError::commandFailed(QStringLiteral("a")),
              ApplicationUpdaterError::commandFailed(QStringLiteral("b")));
}
