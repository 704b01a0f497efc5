/*
 * Checks that the thinner refuses both to remove slices and to remove a localization folder, and
 * that neither attempt touches the disk. The test builds a small bundle in the scratch folder,
 * lists it, and then makes calls that must fail, each inside a log capture so that the result and
 * the log lines are judged together. Requests with nothing to thin or a path outside the bundle
 * must fail silently, while those that get further must log one refusal. The listing is compared
 * once, after the last call, so it covers them all.
 */
#include "services/BinaryThinner/BinaryThinner.h"

#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <QDirIterator>

#include <gtest/gtest.h>

namespace {

using ThinningError = BinaryThinner::ThinningError;

template <typename Work>
QList<LogEntry> logged(Work&& work)
{
    // The capture lives only as long as this call. A failed ASSERT inside `work` leaves just that
    // lambda, so the caller's checks on the returned lines still run.
    const LogCapture capture;
    work();
    return capture.entries();
}

UniversalBinaryFinding findingFor(const QString& appPath, const QString& appName, QList<FatBinary> binaries)
{
    UniversalBinaryFinding finding;
    finding.id = QUuid::createUuid();
    finding.appPath = appPath;
    finding.appName = appName;
    finding.fatBinaries = std::move(binaries);
    return finding;
}

// Every entry below `root` with its size, to see that nothing changed.
QStringList snapshot(const QString& root)
{
    QStringList entries;
    // Hidden and System bring in dot files and broken links, so a leftover temporary entry would
    // show as well.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries.append(it.filePath() + " " + QString::number(it.fileInfo().size()));
    }
    // The iterator promises no order; without sorting, two listings of the same tree could differ.
    entries.sort();
    return entries;
}

class BinaryThinnerTest : public FixtureTest {};

const QString kRefusalPrefix = QStringLiteral("Refusing to modify app bundle at ");

}  // namespace

TEST_F(BinaryThinnerTest, RefusesEveryChangeToABundle)
{
    const QString app = scratch() + "/Applications/Foo.app";
    Fixture::writeFile(app + "/Contents/MacOS/Foo", 5000);
    Fixture::writeFile(app + "/Contents/Resources/de.lproj/Localizable.strings", 300);
    const QStringList before = snapshot(scratch());
    BinaryThinner thinner;

    // Nothing to thin: the path comes back as given, nothing is logged.
    for (const QList<FatBinary>& binaries :
         {QList<FatBinary>{}, QList<FatBinary>{FatBinary{app + "/Contents/MacOS/Foo", {}, 0}}}) {
        // Standardizing would drop the "/./", so finding it in the error proves that the path was
        // not rewritten.
        const QString given = app + "/./";
        const QList<LogEntry> lines = logged([&] {
            const BinaryThinner::ThinResult result = thinner.thin(findingFor(given, "Foo", binaries)).result();
            ASSERT_FALSE(result.succeeded());
            EXPECT_EQ(*result.error(), ThinningError::nothingToThin(given));
            EXPECT_EQ(result.error()->errorDescription(), "No removable slices in " + given);
        });
        EXPECT_TRUE(lines.isEmpty());
    }

    // Slices to remove: refused at the gate, naming the standardized bundle.
    {
        const QList<LogEntry> lines = logged([&] {
            const BinaryThinner::ThinResult result =
                thinner
                    .thin(findingFor(app + "//", "Foo Display",
                                     {FatBinary{app + "/Contents/MacOS/Foo", {"x86_64"}, 4000}}))
                    .result();
            ASSERT_FALSE(result.succeeded());
            // The error carries the finding's display name, not "Foo" from the bundle's path; the
            // log line below carries the path, without the extra slashes.
            EXPECT_EQ(*result.error(), ThinningError::signatureProtected("Foo Display"));
            EXPECT_EQ(result.error()->errorDescription(),
                      "Cannot thin Foo Display: it is signed and notarized, and stripping a slice would break its "
                      "signature");
        });
        // Stops here on an empty list, since the checks below index its first entry.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].message.startsWith(kRefusalPrefix + app + ": bundle modification is withdrawn ("))
            << lines[0].message.toStdString();
        EXPECT_TRUE(lines[0].message.endsWith(")"));
        EXPECT_EQ(lines[0].level, LogLevel::warning);
        EXPECT_EQ(lines[0].source, "stagedModify(appPath:appName:modify:)");
    }

    // Localizations: outside the bundle, the caller's text comes back.
    const QString outside = ": localization is outside the app bundle";
    // The bundle itself does not count as inside. "Foo.app2" starts with the same characters as
    // "Foo.app", so a plain prefix comparison without a separator would wrongly let it through.
    for (const QString& lproj : {app, app + "/", app + "2/Contents/Resources/de.lproj", scratch() + "/de.lproj"}) {
        const QList<LogEntry> lines = logged([&] {
            const BinaryThinner::RemovalResult result = thinner.removeLproj(lproj, app).result();
            ASSERT_FALSE(result.succeeded()) << lproj.toStdString();
            EXPECT_EQ(*result.error(), ThinningError::swapFailed(lproj, "localization is outside the app bundle"));
            EXPECT_EQ(result.error()->errorDescription(),
                      "Could not swap modified bundle into place at " + lproj + outside);
        });
        EXPECT_TRUE(lines.isEmpty());
    }
    // Inside once both are standardized: refused with the folder's name.
    {
        const QList<LogEntry> lines = logged([&] {
            const BinaryThinner::RemovalResult result =
                thinner.removeLproj(app + "/Contents/./Resources//de.lproj/", app + "/").result();
            ASSERT_FALSE(result.succeeded());
            // No display name is passed here, so "Foo" has to come from "Foo.app", even with the
            // trailing slash.
            EXPECT_EQ(*result.error(), ThinningError::signatureProtected("Foo"));
        });
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].message.startsWith(kRefusalPrefix + app + ": "));
    }

    EXPECT_EQ(snapshot(scratch()), before);
}
