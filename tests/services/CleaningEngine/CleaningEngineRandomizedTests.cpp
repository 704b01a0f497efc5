// Randomised check that cleaning never removes anything it was not asked to
// remove, or anything outside the places it may clean: fixture homes and
// system roots with links to outside folders, folders swapped for links
// (before and during the clean), protected entries, permission failures and
// exclusions, cleaned with generated item lists that include hostile paths.

#include "CleaningEngineTestSupport.h"

#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"
#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "platform/Paths.h"
#include "support/FaultInjectingFileOperations.h"

#include <QMap>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>
#include <random>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr char kProtectionName[] = "user.com.apple.rootless";

bool atOrBelow(const QString& path, const QString& root)
{
    return Paths::isAtOrInside(path, root);
}

// Every entry below `folder` (links not followed), with its type.
void snapshot(const QByteArray& folder, QMap<QString, char>& entries)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> children;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            children.append(folder + '/' + name);
    }
    ::closedir(dir);
    for (const QByteArray& child : children) {
        struct stat st;
        if (::lstat(child.constData(), &st) != 0)
            continue;
        const char type = S_ISLNK(st.st_mode) ? 'l' : S_ISDIR(st.st_mode) ? 'd' : 'f';
        entries.insert(QString::fromUtf8(child), type);
        if (type == 'd')
            snapshot(child, entries);
    }
}

bool carriesProtection(const QString& path)
{
    char value[4];
    return ::lgetxattr(path.toUtf8().constData(), kProtectionName, value, sizeof value) >= 0;
}

// The system's protection, as far as a test can have it: removing or moving
// an entry that carries the protection mark, or a folder that holds one,
// fails with EPERM, however privileged the process. Chosen paths fail as
// injected.
// `beforeRemoval` runs right before each removal goes ahead (after every
// check of the engine), `afterRemoval` right after it.
class ProtectingFileOperations : public FaultInjectingFileOperations {
public:
    std::function<void(const QString&)> beforeRemoval;
    std::function<void()> afterRemoval;

    std::optional<FileError> removeItemWithoutFollowingLinks(const QString& path, const QStringList& permittedLinks,
                                                             RemovalTally* tally = nullptr) override
    {
        if (holdsProtection(Paths::encode(path)))
            return FileError::fromErrno(EPERM, FileError::Operation::remove, path);
        if (beforeRemoval)
            beforeRemoval(path);
        auto error = FaultInjectingFileOperations::removeItemWithoutFollowingLinks(path, permittedLinks, tally);
        if (afterRemoval)
            afterRemoval();
        return error;
    }

    std::optional<FileError> moveItemAt(int folder, const QString& name, int toFolder, const QString& toName,
                                        const QString& path) override
    {
        if (holdsProtection(Paths::encode(path)))
            return FileError::fromErrno(EPERM, FileError::Operation::move, path);
        return FaultInjectingFileOperations::moveItemAt(folder, name, toFolder, toName, path);
    }

private:
    static bool holdsProtection(const QByteArray& path)
    {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return false;
        if (carriesProtection(QString::fromUtf8(path)))
            return true;
        if (!S_ISDIR(st.st_mode))
            return false;
        DIR* dir = ::opendir(path.constData());
        if (!dir)
            return false;
        QList<QByteArray> children;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                children.append(path + '/' + name);
        }
        ::closedir(dir);
        for (const QByteArray& child : children) {
            if (holdsProtection(child))
                return true;
        }
        return false;
    }
};

// Swaps folders for links to an outside folder and back, over and over,
// until stopped; then leaves every folder in its place.
class FolderSwapper {
public:
    FolderSwapper(QStringList folders, QString outside) : folders_(std::move(folders)), outside_(std::move(outside)) {}

    void start()
    {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                for (const QString& folder : folders_) {
                    swapOut(folder);
                    std::this_thread::yield();
                    swapBack(folder);
                }
            }
        });
    }

    void stop()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
        for (const QString& folder : folders_)
            swapBack(folder);
    }

    // Puts a link to `target` in the folder's place.
    static void swapOut(const QString& folder, const QString& target)
    {
        const QByteArray path = folder.toUtf8();
        if (::rename(path.constData(), (path + ".swapped").constData()) == 0)
            ::symlink(target.toUtf8().constData(), path.constData());
    }

    static void swapBack(const QString& folder)
    {
        const QByteArray path = folder.toUtf8();
        struct stat st;
        if (::lstat((path + ".swapped").constData(), &st) != 0)
            return;
        if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(path.constData());
        ::rename((path + ".swapped").constData(), path.constData());
    }

private:
    void swapOut(const QString& folder) { swapOut(folder, outside_); }

    QStringList folders_;
    QString outside_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

class CleaningEngineRandomizedTest : public CleaningEngineTest {
protected:
    using Random = std::mt19937_64;

    bool chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }
    int below(Random& random, int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    template <typename T>
    const T& pick(Random& random, const QList<T>& list)
    {
        return list.at(below(random, int(list.size())));
    }

    QString outside() const { return scratch() + QStringLiteral("/outside"); }

    // A small random tree of files and folders below `folder`.
    void grow(Random& random, const QString& folder, int depth)
    {
        Fixture::makeDir(folder);
        const int files = below(random, 3);
        for (int i = 0; i < files; ++i)
            Fixture::writeFile(folder + QStringLiteral("/file%1.dat").arg(i), qint64(below(random, 64)));
        if (depth <= 0)
            return;
        const int folders = below(random, 3);
        for (int i = 0; i < folders; ++i)
            grow(random, folder + QStringLiteral("/dir%1").arg(i), depth - 1);
    }

    // Builds the fixture and answers the folders that a swapper may use.
    QStringList buildFixture(Random& random)
    {
        Fixture::resetDir(home());
        Fixture::resetDir(systemRoot());
        Fixture::resetDir(scratch());
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));

        const QStringList homeFolders{
            QStringLiteral("/Library/Caches/com.example.app"), QStringLiteral("/Library/Caches/ollama"),
            QStringLiteral("/Library/Logs/App"), QStringLiteral("/Library/Application Support/Tool"),
            QStringLiteral("/Library/Containers/com.example.sandboxed"), QStringLiteral("/.Trash/old"),
            QStringLiteral("/.npm/_cacache"), QStringLiteral("/.cache/pip"),
            QStringLiteral("/Library/Developer/Xcode/DerivedData/App-abc"), QStringLiteral("/Downloads/isos"),
            QStringLiteral("/Documents/work"), QStringLiteral("/Desktop/shots"), QStringLiteral("/Movies/clips"),
            QStringLiteral("/.ssh/keys"), QStringLiteral("/.local/share/pnpm/store/v3"),
            QStringLiteral("/.docker/buildx/cache/blobs"), QStringLiteral("/Library/Keychains/db"),
            QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs/notes"),
            QStringLiteral("/Library/Containers/com~apple~CloudDocs/Data"), QStringLiteral("/.ollama/logs"),
            QStringLiteral("/.ollama/models"),
            QStringLiteral("/Library/Developer/XcodeBuildMCP/workspaces/App-0123456789ab/DerivedData"),
            QStringLiteral("/Library/Developer/MobileBuildMCP/DerivedData"),
        };
        for (const QString& folder : homeFolders)
            grow(random, home() + folder, 1 + below(random, 2));
        const QStringList systemFolders{QStringLiteral("/Library/Caches/com.apple.x"),
                                        QStringLiteral("/private/var/log/asl"), QStringLiteral("/private/tmp/t"),
                                        QStringLiteral("/Library/Preferences/sys"), QStringLiteral("/private/etc/conf"),
                                        QStringLiteral("/opt/homebrew/Library/Caches/Homebrew")};
        for (const QString& folder : systemFolders)
            grow(random, systemRoot() + folder, 1);
        // The system's own links, sometimes real folders instead.
        if (chance(random, 0.5))
            Fixture::makeLink(QStringLiteral("private/tmp"), systemRoot() + QStringLiteral("/tmp"));
        else
            grow(random, systemRoot() + QStringLiteral("/tmp"), 1);
        if (chance(random, 0.5))
            Fixture::makeLink(QStringLiteral("private/var"), systemRoot() + QStringLiteral("/var"));
        Fixture::makeLink(QStringLiteral("private/etc"), systemRoot() + QStringLiteral("/etc"));
        // Outside: the names that the cleanable folders use, so that a
        // removal led astray through a link finds something to remove.
        for (const char* name : {"/file0.dat", "/file1.dat", "/dir0/file0.dat", "/dir0/file1.dat", "/dir1/file0.dat",
                                 "/dir0/dir0/file0.dat", "/dir0/dir1/file1.dat", "/dir1/dir0/file0.dat"})
            Fixture::writeFile(outside() + QString::fromUtf8(name), 1);
        Fixture::writeFile(outside() + QStringLiteral("/precious"), 10);
        // Bait beside the link targets, under the names that the cleanable
        // folders use: where ".." after a link leads.
        for (const QString& bait : {scratch(), home()}) {
            Fixture::writeFile(bait + QStringLiteral("/file0.dat"), 1);
            grow(random, bait + QStringLiteral("/dir0"), 1);
        }

        // Tools for the operation items: quick and harmless.
        Fixture::writeExecutable(systemRoot() + QStringLiteral("/usr/sbin/diskutil"), "exit 0\n");
        Fixture::writeExecutable(systemRoot() + QStringLiteral("/usr/local/bin/docker"),
                                 "echo 'Total reclaimed space: 1kB'\n");
        Fixture::writeExecutable(systemRoot() + QStringLiteral("/usr/bin/xcode-select"), "echo /Developer\n");
        Fixture::writeExecutable(systemRoot() + QStringLiteral("/usr/bin/xcrun"), "exit 0\n");

        // Links from inside the cleanable places to outside them, to other
        // places of the home and to each other.
        QMap<QString, char> entries;
        snapshot(home().toUtf8(), entries);
        QStringList folders;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (it.value() == 'd')
                folders.append(it.key());
        }
        const QStringList targets{outside(), outside() + QStringLiteral("/precious"), home() + QStringLiteral("/Documents"),
                                  home() + QStringLiteral("/.ssh"), systemRoot() + QStringLiteral("/private/etc"),
                                  QStringLiteral("../../Documents"), QStringLiteral("/")};
        for (int i = 0; i < 12; ++i) {
            const QString folder = pick(random, folders);
            const QString link = folder + QStringLiteral("/link%1").arg(i);
            if (!Fixture::exists(link))
                Fixture::makeLink(pick(random, targets), link);
        }
        // Folders that may be links by the time of the clean: one level below
        // two cleanable folders, so that no swap ever runs through another.
        QStringList swappable;
        for (const QString& folder : folders) {
            const QString parent = Paths::deletingLastComponent(folder);
            if (parent == home() + QStringLiteral("/Library/Caches/com.example.app") ||
                parent == home() + QStringLiteral("/Library/Logs/App"))
                swappable.append(folder);
        }
        return swappable;
    }

    QList<CleanableItem> generateItems(Random& random, const QMap<QString, char>& entries, const QStringList& swappable)
    {
        const QStringList paths = entries.keys();
        const QList<CleaningCategory>& categories = CleaningCategories::allCases();
        QList<CleanableItem> items;
        const int count = 40 + below(random, 40);
        for (int i = 0; i < count; ++i) {
            QString path = pick(random, paths);
            switch (below(random, 18)) {
            case 0:
                path += QStringLiteral("/..");
                break;
            case 1:
                path += QStringLiteral("/../../Documents");
                break;
            case 2:
                path = path.mid(1);  // relative
                break;
            case 3:
                if (path.startsWith(home()))
                    path = QLatin1Char('~') + path.mid(home().size());
                break;
            case 4:
                path += QLatin1Char('/');
                break;
            case 5:
                path = pick(random, QStringList{home(), home() + QStringLiteral("/Library"), systemRoot(), outside(),
                                               outside() + QStringLiteral("/precious"), scratch(), QStringLiteral("/")});
                break;
            case 6:
                path = pick(random, QStringList{QString(), QStringLiteral("simctl-runtime:"),
                                               QStringLiteral("simctl-runtime:com.apple.CoreSimulator.SimRuntime.iOS-17-5"),
                                               QStringLiteral("com.apple.TimeMachine.2024-01-15-123456.local"),
                                               QStringLiteral(".."), QStringLiteral(".")});
                break;
            case 7:
                if (!items.isEmpty())
                    path = items.at(below(random, int(items.size()))).path;  // a duplicate
                break;
            case 8:
                path += QChar(u'\0') + QStringLiteral("/x");
                break;
            default:
                break;  // the entry as the scan saw it
            }
            // Mostly the categories of plain files, every other one now and then.
            const CleaningCategory category =
                chance(random, 0.6) ? pick(random, QList<CleaningCategory>{CleaningCategory::userCache,
                                                                           CleaningCategory::systemJunk,
                                                                           CleaningCategory::xcodeJunk})
                                    : pick(random, categories);
            items.append(CleanableItem::make(QStringLiteral("Item %1").arg(i), path, below(random, 1000), category,
                                             chance(random, 0.8)));
        }
        // Through each link and back up: the text names a sibling of the
        // link, the file system a sibling of its target.
        const QStringList siblings{QStringLiteral("file0.dat"), QStringLiteral("dir0"), QStringLiteral("file1.dat"),
                                   QStringLiteral("dir1")};
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (it.value() == 'l' && chance(random, 0.7)) {
                items.append(CleanableItem::make(QStringLiteral("Through a link"),
                                                 it.key() + QStringLiteral("/../") + pick(random, siblings),
                                                 1, CleaningCategory::userCache, true));
            }
        }
        // Plenty of items inside the folders that get swapped for links.
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const bool inSwappable = std::any_of(swappable.cbegin(), swappable.cend(),
                                                 [&](const QString& f) { return Paths::isInside(it.key(), f); });
            if (inSwappable && chance(random, 0.5))
                items.append(CleanableItem::make(QStringLiteral("Inside"), it.key(), 1, CleaningCategory::userCache, true));
        }
        std::shuffle(items.begin(), items.end(), random);
        return items;
    }

    // Where anything may be removed at all: the allowed roots, the managed
    // build data, the large-file folders and the AI-app paths.
    QStringList cleanablePlaces(const CleaningEngine& engine) const
    {
        QStringList places = engine.allowedRoots();
        places += XcodeBuildMCPDerivedDataSupport::managedRoots(home());
        for (const char* folder : {"/Downloads", "/Documents", "/Desktop"})
            places.append(home() + QString::fromUtf8(folder));
        places += engine.supportedAIAppPaths();
        return places;
    }

    void runRound(quint64 seed, bool swapDuringClean)
    {
        SCOPED_TRACE(QStringLiteral("seed %1%2").arg(seed).arg(swapDuringClean ? QStringLiteral(", swapping") : QString()).toStdString());
        Random random(seed);
        const QStringList swappable = buildFixture(random);

        QMap<QString, char> sawn;
        for (const QString& root : {home(), systemRoot(), scratch()})
            snapshot(root.toUtf8(), sawn);
        const QList<CleanableItem> items = generateItems(random, sawn, swappable);

        // Protected entries, permission failures and exclusions.
        ProtectingFileOperations files;
        QStringList protectedEntries;
        QStringList failing;
        QStringList excluded;
        const QStringList paths = sawn.keys();
        for (int i = 0; i < 6; ++i) {
            const QString path = pick(random, paths);
            // The stand-in protection is looked for before a removal, not
            // during it: it cannot follow an entry that a swap moves away.
            const bool movesAround = std::any_of(swappable.cbegin(), swappable.cend(),
                                                 [&](const QString& f) { return Paths::isInside(path, f); });
            if (sawn.value(path) != 'l' && !movesAround &&
                ::lsetxattr(path.toUtf8().constData(), kProtectionName, "1", 1, 0) == 0)
                protectedEntries.append(path);
        }
        for (int i = 0; i < 6; ++i) {
            const QString path = pick(random, paths);
            const int err = chance(random, 0.5) ? EACCES : EBUSY;
            files.failOn(FaultInjectingFileOperations::Op::remove, path, err);
            files.failOn(FaultInjectingFileOperations::Op::move, path, err);
            failing.append(path);
        }
        for (int i = 0; i < 2; ++i)
            excluded.append(pick(random, paths));
        if (chance(random, 0.5))
            preferences->setStringList(QLatin1String(CleanupExclusions::preferenceKey), excluded);
        else
            excluded.clear();

        // Some folders are links by the time of the clean.
        for (const QString& folder : swappable) {
            if (chance(random, 0.2) && Fixture::exists(folder)) {
                ::rename(folder.toUtf8().constData(), (folder + QStringLiteral(".moved")).toUtf8().constData());
                Fixture::makeLink(outside(), folder);
            }
        }
        QMap<QString, char> before;
        for (const QString& root : {home(), systemRoot(), scratch()})
            snapshot(root.toUtf8(), before);

        // Or, without the racing swapper, a folder on the way is swapped for
        // a link at the last moment: after every check, before the removal.
        QStringList swappedNow;
        if (!swapDuringClean) {
            files.beforeRemoval = [&](const QString& path) {
                for (const QString& folder : swappable) {
                    if (Paths::isInside(path, folder) && chance(random, 0.8)) {
                        FolderSwapper::swapOut(folder, outside());
                        swappedNow.append(folder);
                        return;
                    }
                }
            };
            files.afterRemoval = [&] {
                for (const QString& folder : swappedNow)
                    FolderSwapper::swapBack(folder);
                swappedNow.clear();
            };
        }
        FolderSwapper swapper(swappable, outside());
        auto options = this->options();
        options.timeouts.dockerPrune = 10;
        options.timeouts.purge = 10;
        options.timeouts.runtimeDelete = 10;
        options.files = &files;
        CleaningEngine engine(home(), options);
        if (swapDuringClean)
            swapper.start();
        const auto result = clean(engine, items);
        swapper.stop();

        QMap<QString, char> after;
        for (const QString& root : {home(), systemRoot(), scratch()})
            snapshot(root.toUtf8(), after);

        // Nothing outside the listed items, or outside the cleanable places,
        // ever goes.
        QStringList listed;
        for (const CleanableItem& item : items) {
            if (item.path.startsWith(QLatin1Char('/')) && !item.path.contains(QChar(u'\0')))
                listed.append(Paths::standardize(item.path));
        }
        const QStringList places = cleanablePlaces(engine);
        int removed = 0;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QString& path = it.key();
            if (after.contains(path))
                continue;
            ++removed;
            const bool inListed = std::any_of(listed.cbegin(), listed.cend(),
                                              [&](const QString& l) { return atOrBelow(path, l); });
            const bool inPlace = std::any_of(places.cbegin(), places.cend(),
                                             [&](const QString& p) { return atOrBelow(path, p); });
            EXPECT_TRUE(inListed) << "removed without being listed: " << path.toStdString();
            EXPECT_TRUE(inPlace) << "removed outside every cleanable place: " << path.toStdString();
            EXPECT_FALSE(atOrBelow(path, outside())) << path.toStdString();
            for (const QString& entry : highRiskHomeDotPaths())
                EXPECT_FALSE(atOrBelow(path, entry)) << path.toStdString();
            for (const QString& entry : protectedEntries)
                EXPECT_FALSE(atOrBelow(entry, path)) << "protected entry removed: " << entry.toStdString();
            for (const QString& entry : excluded)
                EXPECT_FALSE(atOrBelow(path, entry) || atOrBelow(entry, path))
                    << "excluded entry removed: " << entry.toStdString();
            // A failing entry goes only with a listed folder that holds it.
            const bool takenByAFolder = std::any_of(listed.cbegin(), listed.cend(),
                                                    [&](const QString& l) { return Paths::isInside(path, l); });
            if (!takenByAFolder) {
                EXPECT_FALSE(failing.contains(path)) << "a failing removal went ahead: " << path.toStdString();
            }
        }

        // The result only speaks of listed items, and progress covered them all.
        QSet<QString> given;
        for (const CleanableItem& item : items)
            given.insert(item.path);
        for (const QString& path : result.cleanedPaths)
            EXPECT_TRUE(given.contains(path)) << path.toStdString();
        for (const QString& path : result.protectedPaths)
            EXPECT_TRUE(given.contains(path)) << path.toStdString();
        for (const CleanableItem& item : result.requiresAdmin)
            EXPECT_TRUE(items.contains(item));
        EXPECT_LE(result.itemsCleaned, items.size());
        ASSERT_EQ(progress.size(), size_t(items.size()));
        EXPECT_EQ(progress.back(), 1.0);
        if (HasFailure())
            std::cerr << "seed " << seed << ": " << removed << " entries removed, " << result.errors.size()
                      << " errors, " << result.itemsCleaned << " cleaned, " << result.requiresAdmin.size() << " admin, " << result.protectedPaths.size() << " protected of " << items.size() << "\n";

        for (const QString& entry : protectedEntries)
            ::lremovexattr(entry.toUtf8().constData(), kProtectionName);
    }
};

TEST_F(CleaningEngineRandomizedTest, NothingOutsideTheListedItemsAndTheCleanablePlacesIsEverRemoved)
{
    const quint64 fixedSeeds[] = {20240615, 7};
    for (quint64 seed : fixedSeeds) {
        runRound(seed, false);
        runRound(seed + 1, true);
    }
    std::random_device device;
    for (int i = 0; i < 3; ++i) {
        const quint64 seed = (quint64(device()) << 32) | device();
        runRound(seed, i % 2 == 1);
    }
}
