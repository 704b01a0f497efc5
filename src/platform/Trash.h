#pragma once

#include "platform/FileOperations.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// The user's Trash, and the one way anything is moved into it.
//
// - macOS layout: the flat folder "<home>/.Trash"; a name taken there gets
//   "name 2.ext", "name 3.ext", ...; an item on another file system fails
//   with EXDEV.
// - desktop layout: the freedesktop Trash. The home Trash is
//   "$XDG_DATA_HOME/Trash" (else "<home>/.local/share/Trash") with "files/"
//   and "info/"; an item on another mounted volume goes to that volume's
//   Trash, "$topdir/.Trash/$uid" when "$topdir/.Trash" is a sticky folder
//   (not a link) and that form is usable (below), else "$topdir/.Trash-$uid".
//   Each move first creates "info/<name>.trashinfo" exclusively, then
//   renames the item to "files/<name>" under the same free name; the record
//   goes again when the rename fails.
//
// Either way a move never replaces anything and never copies, missing Trash
// folders are created with mode 0700, a link in a Trash folder's place is
// refused (ENOTDIR), and a name too long to number is shortened instead.
//
// A Trash is used, listed and recognised only when its folder, "files/" and
// "info/" are folders the user owns and no one else may write: another
// user's folder (made beforehand on a volume everyone can write) would hand
// them what the user discards. A Trash that fails this is refused (EACCES,
// naming the Trash's folder), the item stays where it is.
//
// A move by path reaches the item's folder through descriptors, one folder at
// a time from "/", and renames the entry relative to that folder: a folder on
// the way swapped for a link fails the move (ELOOP) rather than redirecting
// it. Links are followed only where they legitimately lie: the system's own
// links (SystemRoot::systemLinks()) and the links on the way to the home
// folder and to the system root, as they are when the Trash is made (a home
// reached through "/home" -> "/usr/home"). A final component that is a link
// is moved as the link itself.
class Trash {
public:
    struct MoveResult {
        QString trashedPath;             // where the item now is; empty on failure
        std::optional<FileError> error;  // why it could not be moved
        // The error is the refusal of the item's own rename, not of the way
        // to it or of the Trash's folders (a rename refused while the Trash's
        // "files/" may not be written counts as the Trash's refusal).
        bool itemMoveFailed = false;
        // The item's owner, when it was examined before the move.
        std::optional<uid_t> owner;

        bool ok() const { return !error.has_value(); }
        // The item's own move was refused for lack of permission and the
        // item belongs to someone else: the one refusal that an administrator
        // may settle.
        bool deniedForAnotherOwner() const;
    };

    explicit Trash(QString homeDirectory, FileOperations& files = FileOperations::standard());

    // Where the home Trash keeps its items: "<home>/.Trash" in the macOS
    // layout, "<home Trash>/files" in the desktop layout.
    QString folder() const { return folder_; }

    // Moves the item at the absolute `path` (see above). A folder the user
    // owns that only its missing write permission keeps from moving is made
    // writable for the move and gets its mode back afterwards.
    MoveResult moveToTrash(const QString& path) const;

    // The same for the entry `name` of the open folder `folder`, moved
    // relative to that descriptor: the entry is the one inside the folder
    // that was opened and checked, even when another folder has since taken
    // the folder's place on its path. `path` is how the entry is known, for
    // errors and for the Trash's record of where it came from.
    MoveResult moveToTrash(int folder, const QString& name, const QString& path) const;

    // The links a move follows on its way to an item.
    const QStringList& permittedLinks() const { return permittedLinks_; }

    // "name N.ext" for the n-th candidate (n >= 2).
    static QString numberedName(const QString& name, int n);
    // The n-th candidate for a free name (the name itself for n = 1), with
    // its stem shortened to fit `maxBytes` encoded bytes where it must.
    static QString candidateName(const QString& name, int n, qsizetype maxBytes);

    // Desktop layout only, below.

    // The home Trash: "Trash" in the XDG data folder (Places::dataHome).
    static QString homeTrashFolder(const QString& homeDirectory);
    // The "files" folders of the user's Trashes that exist: the home Trash's
    // and those at the top of mounted volumes (from the mount table under the
    // system root), each usable as above (no link, the user's own, written
    // by no one else).
    static QStringList itemFolders(const QString& homeDirectory);
    // The record "info/<name>.trashinfo" that goes with an entry directly in
    // the "files" folder of one of the user's Trashes; none for other paths.
    // The Trashes are those of the account `user` (the process's effective
    // user when none is given), so that root can judge for the user who
    // asked.
    static std::optional<QString> infoFileFor(const QString& path, const QString& homeDirectory,
                                              std::optional<uid_t> user = std::nullopt);
    // The path lies inside one of the user's Trashes: below "files/" of the
    // home Trash or of a volume Trash at the top of a mount point of the
    // mount table, that Trash usable as above. A Trash's name elsewhere in a
    // path means nothing.
    static bool isInTrash(const QString& path, const QString& homeDirectory, std::optional<uid_t> user = std::nullopt);
    // Where an entry directly in the "files" folder of one of the user's
    // Trashes came from: the "Path" of its record, percent-decoded, taken
    // from the volume's top folder when relative (a volume Trash's). None
    // when there is no readable record, or its path is not one.
    static std::optional<QString> originalPath(const QString& path, const QString& homeDirectory);
    // The mount points of the mount table under the system root, without
    // the kernel's own file systems that hold no user files. An entry whose
    // mount point does not decode to a path (a NUL, bytes that are not
    // UTF-8, a broken escape) is left out, never cut short.
    static QStringList mountPoints();
    // The record of an item moved from `originalPath` at `deletion`.
    static QByteArray infoText(const QByteArray& originalPath, const QDateTime& deletion);

private:
    struct Bin;
    std::optional<FileError> openHomeBin(Bin& bin) const;
    std::optional<FileError> openVolumeBin(int itemFolder, Bin& bin) const;
    std::optional<FileError> openBin(int parent, const QString& name, const QString& trashPath, Bin& bin) const;
    MoveResult moveInto(const Bin& bin, int folder, const QString& name, const QString& path,
                        const QByteArray& recordedPath, uid_t owner) const;
    std::optional<FileError> moveEntry(int folder, const QString& name, int toFolder, const QString& toName,
                                       const QString& path) const;

    QString home_;
    bool desktop_;
    QString folder_;
    FileOperations& files_;
    QStringList permittedLinks_;
};
