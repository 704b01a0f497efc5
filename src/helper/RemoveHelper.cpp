// sorvane-remove-helper --sha256 <checksum> < list
//
// The step of the administrator pass that runs with administrator rights. It
// reads the list the cleaning engine sends on its standard input (UTF-8 paths
// separated by NUL bytes), uses it only when its SHA-256 is the checksum in
// its arguments (which the authorisation covers), and removes every path that
// passes the engine's path policy again, here, as root: absolute, in standard
// form, not in a world-writable folder, not an allowed root itself, and inside
// the allowed roots (on the desktop, the invoking user's Trashes among them),
// at an uninstall location, or a single file (no folder) in "Downloads",
// "Documents" or "Desktop" of the invoking user's home, by those fixed names
// (never a folder that user-dirs.dirs names: the user can write that file)
// and no credential or configuration entry. Each removal enters the folders
// one by one from "/" without following links, so a folder swapped for a
// link while the authorisation prompt was open fails the removal instead of
// redirecting it; a single file is unlinked as a file, so a folder swapped
// into its place stays.
//
// No entry that is a mount point is removed, nor anything on another mount
// below an entry (EXDEV).
//
// Exit status 0 when every listed path is gone, 1 when one was refused or
// could not be removed, 2 when the list itself could not be used. One line per
// refused or failed path goes to standard error. Standard output has one line
// per listed path, in list order: for a path removed (or already gone) the
// bytes of the files its removal unlinked that stay allocated, because
// another name still links them or a process holds them open ("0" when all
// was freed); "-" for a path refused or not removed.

#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/OpenFiles.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "services/CleaningEngine/CleaningEngine.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kName = "sorvane-remove-helper";
// Far more than any clean lists (a path is at most 4 KiB).
constexpr qint64 kListCap = 16 * 1024 * 1024;

void report(const QString& line)
{
    std::fprintf(stderr, "%s: %s\n", kName, line.toUtf8().constData());
}

// A path as one line of plain text: control characters written as "\xNN".
QString printable(const QString& path)
{
    QString out;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

struct Invoker {
    uid_t uid = 0;
    QString home;
};

// Under pkexec the environment is cleared and PKEXEC_UID names the user who
// asked; otherwise (run by that user directly) it is the current user.
std::optional<Invoker> invoker()
{
    const char* raw = std::getenv("PKEXEC_UID");
    if (!raw)
        return Invoker{::getuid(), Home::path()};
    bool ok = false;
    const uint uid = QByteArray(raw).toUInt(&ok);
    if (!ok || QByteArray(raw) != QByteArray::number(uid))
        return std::nullopt;
    const passwd* entry = ::getpwuid(uid_t(uid));
    if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/')
        return std::nullopt;
    return Invoker{uid_t(uid), QString::fromUtf8(entry->pw_dir)};
}

// The list on standard input, read to its end; absent when it is larger than
// kListCap or cannot be read.
std::optional<QByteArray> readList(QString& problem)
{
    QByteArray list;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            problem = QStringLiteral("cannot be read");
            return std::nullopt;
        }
        if (count == 0)
            return list;
        if (list.size() + count > kListCap) {
            problem = QStringLiteral("too large");
            return std::nullopt;
        }
        list.append(buffer, count);
    }
}

// How an admitted line goes.
enum class Removal {
    // The entry with everything below it.
    tree,
    // One entry that is no folder: a large file that the engine lets go one
    // by one (in the home's Downloads, Documents or Desktop), never a tree
    // there.
    singleFile,
};

// Why the engine's rules do not admit `path` here; empty when they do, with
// `removal` saying how it goes.
QString refusal(const QByteArray& bytes, const QString& path, const CleaningEngine& policy, Removal& removal)
{
    if (Paths::encode(path) != bytes)
        return QStringLiteral("not valid UTF-8");
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("not an absolute path");
    // Lexical standard form only: no ".", "..", doubled or trailing "/".
    if (Paths::standardize(path, [](const QString&) { return false; }) != path)
        return QStringLiteral("not in standard form");
    if (CleaningEngine::isUnderWorldWritableRoot(path))
        return QStringLiteral("in a world-writable folder");
    // Only entries inside a root are items, never a whole root.
    if (policy.isAllowedRoot(path))
        return QStringLiteral("an allowed root itself");
    removal = Removal::tree;
    if (policy.isSafeToDelete(path) || policy.isSafeUninstallEscalationPath(path))
        return {};
    // A folder seen here is refused; one swapped in afterwards fails the
    // unlink.
    removal = Removal::singleFile;
    struct stat st;
    if (policy.isExplicitSingleFileDeletable(path) && ::lstat(Paths::encode(path).constData(), &st) == 0 &&
        !S_ISDIR(st.st_mode))
        return {};
    return QStringLiteral("outside the allowed locations");
}

}  // namespace

int main(int argc, char** argv)
{
    const char* option = CleaningEngine::removalHelperChecksumOption;
    if (argc != 3 || std::strcmp(argv[1], option) != 0) {
        std::fprintf(stderr, "usage: %s %s <checksum> < list\n", kName, option);
        return 2;
    }
    const std::optional<Invoker> user = invoker();
    if (!user) {
        report(QStringLiteral("cannot tell whose home to clean"));
        return 2;
    }
    // Every rule that asks for the home (the user's Applications folder among
    // them) reads it from here.
    ::setenv("HOME", Paths::encode(user->home).constData(), 1);

    QString problem;
    const std::optional<QByteArray> list = readList(problem);
    if (!list) {
        report(QStringLiteral("cannot read the list: ") + problem);
        return 2;
    }
    // Whatever else may have written into the list on its way here, only the
    // list that was authorised is used.
    if (CleaningEngine::stagedListChecksum(*list) != QByteArray(argv[2])) {
        report(QStringLiteral("the list does not match its checksum"));
        return 2;
    }

    // The engine only decides here: its store reads as empty and is never
    // written.
    Preferences noPreferences{QStringLiteral("/dev/null")};
    CleaningEngine::Options options;
    options.preferences = &noPreferences;
    // The Trashes it recognises are the invoking user's, never root's.
    options.user = user->uid;
    options.singleFileRoots = CleaningEngine::SingleFileRoots::fixedFolders;
    const CleaningEngine policy(user->home, options);
    const QStringList permittedLinks = CleaningEngine::expectedSymlinks();
    FileOperations& files = FileOperations::standard();

    int status = 0;
    if (list->isEmpty())
        return status;
    // Every process's open files, as root sees them (never a stand-in).
    const OpenFiles openFiles = OpenFiles::read(QStringLiteral("/proc"));
    for (const QByteArray& bytes : list->split('\0')) {
        const QString path = QString::fromUtf8(bytes);
        Removal removal = Removal::tree;
        if (const QString why = refusal(bytes, path, policy, removal); !why.isEmpty()) {
            report(QStringLiteral("refused (%1): %2").arg(why, printable(path)));
            std::puts("-");
            status = 1;
            continue;
        }
        FileOperations::RemovalTally tally{&openFiles};
        const std::optional<FileError> error =
            removal == Removal::tree ? files.removeItemWithoutFollowingLinks(path, permittedLinks, &tally)
                                     : files.removeFileWithoutFollowingLinks(path, permittedLinks, &tally);
        if (error && error->posixErrno != ENOENT) {
            report(QStringLiteral("cannot remove (%1): %2")
                       .arg(QString::fromUtf8(std::strerror(error->posixErrno)), printable(path)));
            std::puts("-");
            status = 1;
            continue;
        }
        std::printf("%lld\n", static_cast<long long>(tally.bytesNotFreed));
    }
    return status;
}
