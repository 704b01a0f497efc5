#pragma once

#include "logic/utilities/DirectoryWalker.h"
#include "models/CleanableItem.h"
#include "platform/CancelToken.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FileOperations;
class PathReporter;

// What a scanner works with while it looks at the disk: one level of a
// folder as items, folder sizes, fixed locations, and the scan's path
// reports and cancellation. Any service that finds things on disk builds
// one per scan (the scan engine, developer cleanup, the space explorer).
//
// A small value: it holds the home folder, the cancellation and the clock,
// and points at the file operations and the path reporter, which are not
// owned and must outlive it. Nothing here fails: what cannot be read
// contributes nothing.
class ScanToolkit {
public:
    using Clock = std::function<QDateTime()>;

    // `home` is taken as given (links resolved, standardized, without a
    // trailing "/"). `files` lists folders; `reporter` receives the paths
    // looked at; `cancel` is the scan's cancellation; `clock` answers "now"
    // (the current time when empty).
    ScanToolkit(QString home, FileOperations& files, PathReporter& reporter, CancelToken cancel = {},
                Clock clock = {});

    const QString& home() const { return home_; }
    FileOperations& files() const { return *files_; }
    PathReporter& pathReporter() const { return *reporter_; }
    const CancelToken& cancel() const { return cancel_; }
    // The current time, from the clock when one is set.
    QDateTime now() const;

    // One level of `path`, hidden entries included, in listing order: an
    // item per child file or folder of more than 1024 bytes (folders by
    // directorySize, files by their length), leaving out links, mount points
    // (MountBoundary), protected items and children whose standardized path
    // is in `excluding`.
    // `recursive` and `maxDepth` have no effect. A cancelled scan ends with
    // the items made so far. Nothing when `path` is a linked home location.
    QList<CleanableItem> scanDirectory(const QString& path, CleaningCategory category, bool recursive,
                                       int maxDepth, bool isSelected, const QSet<QString>& excluding = {}) const;
    // A temporary folder that every user and program shares ("/tmp"): like
    // scanDirectory, but a child is offered only when it belongs to the
    // effective user; neither it nor anything inside it was modified or
    // changed its status within the 24 hours before now(); no process holds
    // it or anything inside it open or works in it (the process table under
    // the system root's "/proc"); nothing inside is a socket, named pipe or
    // mount (anything in use by a running program); and it is none of the
    // system's own entries (systemd's "systemd-private-*", the X and ICE
    // socket folders, the display locks). Its folders are measured with their
    // hidden entries, so that nothing inside escapes those tests.
    QList<CleanableItem> scanSharedTemporaryFolder(const QString& path, CleaningCategory category,
                                                   bool isSelected) const;
    // True for a path inside the home whose link-resolved form differs from
    // its standardized form: some folder on its way below the home, or the
    // item itself, is a symbolic link. The home itself is already resolved,
    // so links leading to it do not count; paths outside it never match.
    bool isLinkedHomeLocation(const QString& path) const;
    // The entries of a Trash's "files" folder: like scanDirectory, but every
    // entry counts whatever its size (small files and empty folders too), as
    // emptying the Trash removes them all.
    QList<CleanableItem> scanTrashFolder(const QString& path, CleaningCategory category, bool isSelected) const;
    // Allocated bytes of the regular files below `path`, hidden entries left
    // out, packages entered, links not followed; a partial sum once the scan
    // is cancelled; 0 when it cannot be walked or is a linked home location.
    qint64 directorySize(const QString& path) const;
    // Several folders at once (independent trees measured side by side);
    // sizes in the order of `paths`.
    QList<qint64> directorySizes(const QStringList& paths) const;
    // What is at a fixed location, measured as the checks of fixed paths do:
    // absent when nothing exists there (links followed), it is not readable,
    // it is a linked home location or a mount point; a folder by
    // directorySize and fileModDate; anything else by its own attributes (a
    // link is not followed): its length and modification date.
    struct MeasuredPath {
        qint64 size = 0;
        std::optional<QDateTime> lastModified;
    };
    std::optional<MeasuredPath> measureFixedPath(const QString& path) const;
    // Offers `path` to the path reporter (throttled there).
    void reportPath(const QString& path) const;

    // The modification date of the item itself (a link is not followed).
    static std::optional<QDateTime> fileModDate(const QString& path);
    // `items` without later repeats of a standardized path; order kept.
    static QList<CleanableItem> deduplicatedItems(const QList<CleanableItem>& items);
    // Stable: larger size first, equal sizes in the order given.
    static void sortBySize(QList<CleanableItem>& items);

private:
    // Which children of a folder are listed.
    enum class ChildRule { any, staleOwnTemporary, anySize };
    QList<CleanableItem> listChildren(const QString& path, CleaningCategory category, bool isSelected,
                                      const QSet<QString>& excluding, ChildRule rule) const;
    // The size walks of `paths` side by side, in their order; a linked home
    // location is not walked and measures nothing. Under the rules of the
    // shared temporary folders hidden entries count and times are read.
    QList<DirectoryWalker::Measurement> measureFolders(const QStringList& paths, bool temporaryRules) const;

    QString home_;
    FileOperations* files_;
    PathReporter* reporter_;
    CancelToken cancel_;
    Clock clock_;
};
