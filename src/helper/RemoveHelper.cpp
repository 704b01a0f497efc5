// sorvane-remove-helper <list file>
//
// The step of the administrator pass that runs with administrator rights. It
// reads the list the cleaning engine wrote (UTF-8 paths separated by NUL
// bytes) and removes every path that passes the engine's path policy again,
// here, as root: absolute, in standard form, not in a world-writable folder,
// inside the allowed roots, at an uninstall location, or a single file (no
// folder) in the invoking user's Downloads, Documents or Desktop. Each removal enters the folders one by one from "/" without
// following links, so a folder swapped for a link while the authorisation
// prompt was open fails the removal instead of redirecting it.
//
// Exit status 0 when every listed path is gone, 1 when one was refused or
// could not be removed, 2 when the list itself could not be used. One line per
// refused or failed path goes to standard error.

#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/RegularFile.h"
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

// The list file: a regular file of the invoking user, reached without a
// link and opened without waiting on a pipe, at most kListCap bytes.
std::optional<QByteArray> readList(const char* path, uid_t owner, QString& problem)
{
    RegularFile::Requirements requirements;
    requirements.followLinks = false;
    requirements.owner = owner;
    const RegularFile::Contents list =
        RegularFile::read(QString::fromUtf8(path), kListCap, RegularFile::Cap::wholeFile, requirements);
    switch (list.failure) {
    case RegularFile::Failure::cannotOpen:
        problem = QStringLiteral("cannot be opened");
        break;
    case RegularFile::Failure::notRegular:
        problem = QStringLiteral("not a regular file");
        break;
    case RegularFile::Failure::tooLarge:
        problem = QStringLiteral("too large");
        break;
    case RegularFile::Failure::readFailed:
        problem = QStringLiteral("cannot be read");
        break;
    case RegularFile::Failure::notOwned:
        problem = QStringLiteral("not owned by the invoking user");
        break;
    }
    return list.bytes;
}

// A large file that the engine lets go one by one (in Downloads, Documents or
// Desktop): admitted only while it is no folder, so that such a line never
// removes a tree there.
bool isSingleFile(const QString& path, const CleaningEngine& policy)
{
    struct stat st;
    return policy.isExplicitSingleFileDeletable(path) &&
           ::lstat(Paths::encode(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Why the engine's rules do not admit `path` here; empty when they do.
QString refusal(const QByteArray& bytes, const QString& path, const CleaningEngine& policy)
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
    if (!policy.isSafeToDelete(path) && !policy.isSafeUninstallEscalationPath(path) && !isSingleFile(path, policy))
        return QStringLiteral("outside the allowed locations");
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <list file>\n", kName);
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
    const std::optional<QByteArray> list = readList(argv[1], user->uid, problem);
    if (!list) {
        report(QStringLiteral("cannot read the list: ") + problem);
        return 2;
    }

    // The engine only decides here: its store reads as empty and is never
    // written.
    Preferences noPreferences{QStringLiteral("/dev/null")};
    CleaningEngine::Options options;
    options.preferences = &noPreferences;
    const CleaningEngine policy(user->home, options);
    const QStringList permittedLinks = CleaningEngine::expectedSymlinks();

    int status = 0;
    if (list->isEmpty())
        return status;
    for (const QByteArray& bytes : list->split('\0')) {
        const QString path = QString::fromUtf8(bytes);
        if (const QString why = refusal(bytes, path, policy); !why.isEmpty()) {
            report(QStringLiteral("refused (%1): %2").arg(why, printable(path)));
            status = 1;
            continue;
        }
        const std::optional<FileError> error =
            FileOperations::standard().removeItemWithoutFollowingLinks(path, permittedLinks);
        if (error && error->posixErrno != ENOENT) {
            report(QStringLiteral("cannot remove (%1): %2")
                       .arg(QString::fromUtf8(std::strerror(error->posixErrno)), printable(path)));
            status = 1;
        }
    }
    return status;
}
