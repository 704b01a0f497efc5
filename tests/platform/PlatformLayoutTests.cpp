/*
 * Checks how the desktop or macOS layout is chosen, from two environment texts or by an override.
 */
#include "platform/PlatformLayout.h"

#include <gtest/gtest.h>

using PlatformLayout::Kind;

// A known layout name wins, whatever its case or surrounding blanks. Otherwise an absolute system
// root means macOS and anything else desktop.
TEST(PlatformLayout, TheEnvironmentChoosesTheLayout)
{
    struct Case {
        const char* systemRoot;
        const char* layout;
        Kind expected;
    };
    const Case cases[] = {
        {"", "", Kind::desktop},
        {"/fixture/system", "", Kind::macOS},
        {"relative/root", "", Kind::desktop},  // not taken as a system root
        {"/fixture/system", "desktop", Kind::desktop},
        {"/fixture/system", " Desktop\n", Kind::desktop},
        {"", "macos", Kind::macOS},
        {"", "MacOS", Kind::macOS},
        {"/fixture/system", "something else", Kind::macOS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformLayout::fromEnvironment(c.systemRoot, c.layout), c.expected)
            << "root '" << c.systemRoot << "' layout '" << c.layout << "'";
}

TEST(PlatformLayout, AnOverrideHoldsUntilRemoved)
{
    // The test programs run with a fixture system root: the macOS layout.
    ASSERT_EQ(PlatformLayout::current(), Kind::macOS);

    // Returns the override that was set before, here none, so a caller can put it back. Leaving it
    // set would change the layout for later tests in this process.
    EXPECT_EQ(PlatformLayout::setOverride(Kind::desktop), std::nullopt);
    EXPECT_TRUE(PlatformLayout::isDesktop());
    EXPECT_EQ(PlatformLayout::setOverride(std::nullopt), Kind::desktop);
    EXPECT_TRUE(PlatformLayout::isMacOS());
}
