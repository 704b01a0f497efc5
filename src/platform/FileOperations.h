#pragma once

#include "platform/FileError.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

class OpenFiles;
class UniqueFd;

// Removal, moving, listing and folder creation. Every service that changes or
// lists the file system for a user-visible result goes through an instance of
// this class, so that tests can substitute one that fails with a chosen error.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // The real file system.
    static FileOperations& standard();

    // What a removal took away for good. Unlinking a file frees its blocks
    // only when it was the file's last name and no process holds the file
    // open; the removal counts the blocks of every file it unlinked that it
    // did not free so.
    struct RemovalTally {
        // The files that processes hold open; none when null.
        const OpenFiles* openFiles = nullptr;
        // Added to: the allocated bytes of every file that the removal
        // unlinked without freeing it (another name still linked it, or a
        // process held it open). A file with several names in one tree counts
        // for each name but the last, as a size walk counts it once per name.
        // Folders are not counted.
        qint64 bytesNotFreed = 0;
        // Added to: every file, link or other non-folder entry the removal
        // unlinked, and the allocated bytes they had.
        qint64 filesRemoved = 0;
        qint64 bytesRemoved = 0;
        // Called on the removing thread after each such entry, with this
        // tally; keep it cheap (a removal unlinks thousands of files a second).
        std::function<void(const RemovalTally&)> removed{};
    };

    // Removes the entry at the absolute `path` itself: a file or link by
    // unlinking it, a folder with everything below it. The removal works
    // relative to open folder descriptors and never follows a symbolic link
    // (a folder swapped for a link mid-way is unlinked as a link). It never
    // crosses into another mount (another file system, or a bind mount): an
    // entry that is itself a mount point (MountBoundary) fails with EXDEV
    // before anything is removed, and a mount inside a folder is left alone.
    // It walks the tree without recursion and keeps a bounded number of
    // descriptors open whatever the depth; a folder it closed on the way down
    // is entered again only when device and inode are still those it
    // entered. After a failure below the top it removes what else it can and
    // reports the first failure.
    virtual std::optional<FileError> removeItem(const QString& path);

    // removeItem, with the folders that lead to the item entered one at a
    // time from "/" without following a symbolic link, except at the paths
    // listed in `permittedLinks` (absolute, compared whole). A folder on the
    // way that is, or has been swapped for, any other link fails the call with
    // ELOOP before anything is removed, so the removal acts on exactly the
    // chain of entries the path names. A path holding "." or ".." components
    // fails with EINVAL. With a `tally`, what the removal unlinked without
    // freeing it is added to it.
    virtual std::optional<FileError> removeItemWithoutFollowingLinks(const QString& path,
                                                                     const QStringList& permittedLinks,
                                                                     RemovalTally* tally = nullptr);

    // removeItemWithoutFollowingLinks for an entry that must not be a
    // folder: it is unlinked from the folder reached so, and a folder found in
    // its place (swapped in after the caller looked) fails with EISDIR,
    // leaving everything as it was.
    virtual std::optional<FileError> removeFileWithoutFollowingLinks(const QString& path,
                                                                     const QStringList& permittedLinks,
                                                                     RemovalTally* tally = nullptr);

    // Opens the folder that holds the entry `path` names, entering the folders
    // from "/" one at a time as removeItemWithoutFollowingLinks does (links
    // followed only at `permittedLinks`, anything else on the way that is a
    // link fails with ELOOP, "." and ".." with EINVAL). `folder` receives an
    // O_PATH descriptor; the entry's name is the path's last component.
    // Errors are reported for `operation` on `path`.
    virtual std::optional<FileError> openParentFolder(const QString& path, const QStringList& permittedLinks,
                                                      FileError::Operation operation, UniqueFd& folder);

    // Renames the entry `name` of the open folder `folder` to `toName` in the
    // open folder `toFolder`, only when nothing exists there; never copies.
    // The entry is the one inside that folder, wherever the folder is now: a
    // folder swapped on its old path does not redirect the move. `path` is
    // how the entry is known, for the error. A `name` or `toName` that is not
    // one component fails with EINVAL.
    virtual std::optional<FileError> moveItemAt(int folder, const QString& name, int toFolder, const QString& toName,
                                                const QString& path);

    // One level of entry names in listing order, hidden names included. Names
    // that are not valid UTF-8 cannot be addressed as text and are left out.
    virtual std::optional<FileError> contentsOfDirectory(const QString& path, QStringList& names);
    // The same names, or none where the folder cannot be listed.
    QStringList entriesOrNone(const QString& path);

    // Creates one folder with `mode`; an existing folder is an EEXIST error.
    virtual std::optional<FileError> createDirectory(const QString& path, mode_t mode);

    // Opens the file at `path` for reading (following links, never waiting on
    // a FIFO or device that has no writer), reads at most `maxBytes` from its
    // start into `data` and closes it. An empty `data` means the file had
    // nothing to read.
    virtual std::optional<FileError> readFirstBytes(const QString& path, qsizetype maxBytes, QByteArray& data);

    // The text of the symbolic link at `path` (not followed further), as
    // bytes: a link's text need not be UTF-8.
    virtual std::optional<FileError> destinationOfSymbolicLink(const QString& path, QByteArray& destination);
};
