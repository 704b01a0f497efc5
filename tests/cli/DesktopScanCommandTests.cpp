// `sorvane scan --json` of the built program on a desktop-layout home: the
// XDG folders of the fixture home, the system's places under a fixture root.

#include "CliRunner.h"

#include "support/Fixture.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Bytes on disk of the regular files below `folder`, as the scan sums them.
qint64 allocatedBelow(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st;
        if (::lstat(it.next().toUtf8().constData(), &st) == 0 && S_ISREG(st.st_mode))
            total += qint64(st.st_blocks) * 512;
    }
    return total;
}

class DesktopScanCommandTest : public FixtureTest {
protected:
    QString cache() const { return home() + "/.xdg/cache"; }
    QString config() const { return home() + "/.xdg/config"; }
    QString data() const { return home() + "/.xdg/data"; }

    // Category name to {items, bytes}.
    QMap<QString, std::pair<qint64, qint64>> scan()
    {
        const CliRun run = runExecutable(QStringLiteral(SORVANE_EXECUTABLE), {"scan", "--json"},
                                         {{"SORVANE_LAYOUT", "desktop"},
                                          {"XDG_CACHE_HOME", cache()},
                                          {"XDG_CONFIG_HOME", config()},
                                          {"XDG_DATA_HOME", data()}});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, QByteArray());
        QMap<QString, std::pair<qint64, qint64>> rows;
        for (const QJsonValue& row : QJsonDocument::fromJson(run.out).array()) {
            const QJsonObject object = row.toObject();
            rows.insert(object.value("category").toString(),
                        {object.value("items").toInteger(), object.value("bytes").toInteger()});
        }
        return rows;
    }
};

}  // namespace

TEST_F(DesktopScanCommandTest, SmartScanCategoriesFindTheDesktopsCachesDownloadsAndBrowserCaches)
{
    // The XDG caches: two browsers, one application, and the program's own.
    Fixture::writeFile(cache() + "/google-chrome/Default/Cache/Cache_Data/data_1", 300000);
    Fixture::writeFile(cache() + "/mozilla/firefox/abcd.default-release/cache2/entries/E1", 200000);
    Fixture::writeFile(cache() + "/fontconfig.bin", 50000);
    Fixture::writeFile(cache() + "/sorvane/tmp/left", 70000);
    // A file in the desktop's Trash, as the desktop's file manager leaves it.
    Fixture::writeFile(data() + "/Trash/files/old.iso", 1500000);
    Fixture::writeFile(data() + "/Trash/info/old.iso.trashinfo",
                       QByteArray("[Trash Info]\nPath=/home/user/old.iso\nDeletionDate=2024-01-01T10:00:00\n"));
    // An old file in the Downloads folder that user-dirs.dirs names.
    Fixture::writeFile(config() + "/user-dirs.dirs", QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/Transfers\"\n"));
    const QString old = home() + "/Transfers/installer.iso";
    Fixture::writeFile(old, QByteArray());
    ASSERT_EQ(::truncate(old.toUtf8().constData(), 20 * 1024 * 1024), 0);
    const qint64 longAgo = QDateTime::currentDateTime().addMonths(-14).toSecsSinceEpoch();
    const struct timespec times[2] = {{longAgo, 0}, {longAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.toUtf8().constData(), times, 0), 0);
    // The places of the other layout are not read.
    Fixture::writeFile(home() + "/Library/Caches/com.example.browser", 250000);
    Fixture::writeFile(home() + "/Downloads/elsewhere.iso", 200 * 1024 * 1024);

    const auto rows = scan();
    ASSERT_EQ(rows.size(), 10);
    const qint64 browsers = allocatedBelow(cache() + "/google-chrome") + allocatedBelow(cache() + "/mozilla");
    EXPECT_EQ(rows.value("User Cache"), std::make_pair(qint64(3), browsers + 50000));
    EXPECT_EQ(rows.value("Large & Old Files"), std::make_pair(qint64(1), qint64(20 * 1024 * 1024)));
    EXPECT_EQ(rows.value("System Junk"), std::make_pair(qint64(0), qint64(0)));
    EXPECT_EQ(rows.value("Mail Files"), std::make_pair(qint64(0), qint64(0)));
    EXPECT_EQ(rows.value("Xcode Junk"), std::make_pair(qint64(0), qint64(0)));
    // The one file in "$XDG_DATA_HOME/Trash/files".
    EXPECT_EQ(rows.value("Trash Bins"), std::make_pair(qint64(1), qint64(1500000)));
}
