/*
 * Writes one property list after another below the fixture's system root and checks the version
 * read back from it, both as an optional and with the zero version in place of an absent one.
 */
#include "platform/SystemRoot.h"
#include "platform/SystemVersion.h"
#include "support/BundleFixture.h"
#include "support/Fixture.h"

#include <gtest/gtest.h>

class SystemVersionTest : public FixtureTest {};

TEST_F(SystemVersionTest, ReadsTheProductVersionUnderTheSystemRoot)
{
    const QString list = SystemRoot::resolve(QLatin1String(SystemVersion::propertyListPath));
    struct Case {
        const char* name;
        std::optional<QByteArray> content;
        std::optional<OperatingSystemVersion> version;
    };
    // A version of two parts gets a zero third: "15.1" reads as 15, 1, 0.
    const Case cases[] = {
        {"missing", std::nullopt, std::nullopt},
        {"a version", BundleFixture::xmlPlist({{"ProductVersion", "15.1"}}), OperatingSystemVersion{15, 1, 0}},
        {"three parts", BundleFixture::xmlPlist({{"ProductVersion", "26.0.1"}}), OperatingSystemVersion{26, 0, 1}},
        {"no version", BundleFixture::xmlPlist({{"ProductName", "macOS"}}), std::nullopt},
        {"not a version", BundleFixture::xmlPlist({{"ProductVersion", "Sequoia"}}), std::nullopt},
        {"not a list", QByteArray("15.1"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the root drops the list the case before wrote, so a case without content finds
        // none instead of reading a stale version.
        Fixture::resetDir(systemRoot());
        if (c.content)
            Fixture::writeFile(list, *c.content);
        EXPECT_EQ(SystemVersion::running(), c.version);
        EXPECT_EQ(SystemVersion::runningOrZero(), c.version.value_or(OperatingSystemVersion{}));
    }
}
