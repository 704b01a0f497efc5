/*
 * Checks the list of sensitive dot paths in the home folder: its size, its order at both ends, and
 * that it is computed once and then kept.
 */
#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"
#include "platform/Paths.h"
#include "support/TestEnvironment.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(HighRiskHomeDotPaths, ThirtySixEntriesBuiltOnceFromTheHomePath)
{
    const QString home = TestEnvironment::home();
    const QStringList& paths = highRiskHomeDotPaths();
    ASSERT_EQ(paths.size(), 36);
    // A set drops duplicates, so an equal size proves that no path is listed twice.
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), 36);
    EXPECT_EQ(paths.first(), home + QStringLiteral("/.claude"));
    EXPECT_EQ(paths.at(1), home + QStringLiteral("/.ssh"));
    EXPECT_EQ(paths.last(), home + QStringLiteral("/.profile"));
    for (const char* name : {"/.aws", "/.netrc", "/.zsh_history", "/.git-credentials", "/.password-store"})
        EXPECT_TRUE(paths.contains(home + QLatin1String(name))) << name;
    for (const QString& path : paths)
        EXPECT_TRUE(Paths::isInside(path, home)) << path.toStdString();

    // ".gitconfig" is its own entry, not inside ".git".
    EXPECT_FALSE(Paths::isInside(home + QStringLiteral("/.gitconfig"), home + QStringLiteral("/.git")));
    // Being inside a path is decided by whole components, so a shared beginning is not enough and
    // the file needs its own entry.
    EXPECT_TRUE(paths.contains(home + QStringLiteral("/.gitconfig")));

    // A later change of home does not change the list.
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/elsewhere");
    // Read while HOME is changed but compared after it is restored, so later tests see the real
    // value.
    const QString first = highRiskHomeDotPaths().first();
    qputenv("HOME", saved);
    EXPECT_EQ(first, home + QStringLiteral("/.claude"));
}
