/*
 * Checks that RegularFile::read hands back the bytes of a regular file and otherwise says why it
 * did not. The first test runs a table of entries of different kinds against a size cap, which is
 * either a limit on the whole file or the number of leading bytes wanted. The second adds
 * requirements on links and on the owner.
 */
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

class RegularFileTest : public FixtureTest {};

TEST_F(RegularFileTest, ReadsOnlyRegularFilesWithinTheCap)
{
    const QString root = scratch();
    Fixture::writeFile(root + QStringLiteral("/ten"), QByteArray("0123456789"));
    Fixture::writeFile(root + QStringLiteral("/empty"), QByteArray());
    QFile::link(root + QStringLiteral("/ten"), root + QStringLiteral("/link"));
    QDir().mkpath(root + QStringLiteral("/folder"));
    // A named pipe with no writer would block a plain open or read for good.
    ASSERT_EQ(::mkfifo(Paths::encode(root + QStringLiteral("/pipe")).constData(), 0644), 0);

    using RegularFile::Cap;
    using RegularFile::Failure;
    // `failure` is compared only in rows without `bytes`, so rows that expect contents leave it as
    // {}. The ten-byte file shows both meanings of the cap: 9 with wholeFile is tooLarge, while 4
    // with firstBytes yields "0123".
    const struct {
        const char* name;
        qsizetype cap;
        Cap meaning;
        std::optional<QByteArray> bytes;
        Failure failure;
    } cases[] = {
        {"ten", 10, Cap::wholeFile, QByteArray("0123456789"), {}},  // exactly the cap
        {"ten", 9, Cap::wholeFile, std::nullopt, Failure::tooLarge},
        {"ten", 4, Cap::firstBytes, QByteArray("0123"), {}},
        {"ten", 64, Cap::firstBytes, QByteArray("0123456789"), {}},
        {"empty", 0, Cap::wholeFile, QByteArray(), {}},
        {"link", 10, Cap::wholeFile, QByteArray("0123456789"), {}},
        {"folder", 10, Cap::wholeFile, std::nullopt, Failure::notRegular},
        {"pipe", 10, Cap::firstBytes, std::nullopt, Failure::notRegular},
        {"missing", 10, Cap::wholeFile, std::nullopt, Failure::cannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cap " + std::to_string(c.cap));
        // No requirements are passed here, and the "link" row expects the target's bytes: links
        // are followed by default.
        const RegularFile::Contents contents = RegularFile::read(root + u'/' + QLatin1String(c.name), c.cap, c.meaning);
        EXPECT_EQ(contents.bytes, c.bytes);
        if (!c.bytes) {
            EXPECT_EQ(contents.failure, c.failure);
        }
    }
    EXPECT_EQ(RegularFile::read(QString(), 10, Cap::wholeFile).failure, Failure::cannotOpen);
}

// Lists that a privileged reader takes from another account's folder must be
// that account's own file, not a link to something else.
TEST_F(RegularFileTest, RequirementsRefuseALinkAndAnotherOwner)
{
    const QString root = scratch();
    const QString file = root + QStringLiteral("/list");
    Fixture::writeFile(file, QByteArray("a"));
    QFile::link(file, root + QStringLiteral("/link"));

    using RegularFile::Failure;
    RegularFile::Requirements ownFile;
    ownFile.followLinks = false;
    ownFile.owner = ::getuid();
    RegularFile::Requirements otherOwner = ownFile;
    // Only the required id changes and the file stays the caller's, so the mismatch can be tested
    // without root.
    otherOwner.owner = ::getuid() + 4321;

    EXPECT_EQ(RegularFile::read(file, 8, RegularFile::Cap::wholeFile, ownFile).bytes, QByteArray("a"));
    // The link leads to a file that the same requirements accept in the line above, so this
    // refusal comes from the link itself.
    EXPECT_EQ(RegularFile::read(root + QStringLiteral("/link"), 8, RegularFile::Cap::wholeFile, ownFile).failure,
              Failure::notRegular);
    EXPECT_EQ(RegularFile::read(file, 8, RegularFile::Cap::wholeFile, otherOwner).failure, Failure::notOwned);
}
