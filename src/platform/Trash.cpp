#include "platform/Trash.h"

#include "platform/Paths.h"

#include <QUuid>

#include <cerrno>

#include <sys/stat.h>

namespace {
constexpr int kMaxNumberedNames = 9999;
}

Trash::Trash(QString homeDirectory, FileOperations& files)
    : folder_(Paths::appendingComponent(homeDirectory, QStringLiteral(".Trash"))), files_(files)
{
}

namespace {

// "stem suffix.ext"
QString suffixedName(const QString& name, const QString& suffix)
{
    const QString extension = Paths::extension(name);
    if (extension.isEmpty())
        return name + QLatin1Char(' ') + suffix;
    const QString stem = name.left(name.size() - extension.size() - 1);
    return stem + QLatin1Char(' ') + suffix + QLatin1Char('.') + extension;
}

}  // namespace

QString Trash::numberedName(const QString& name, int n)
{
    return suffixedName(name, QString::number(n));
}

std::optional<FileError> Trash::ensureFolder() const
{
    struct stat st;
    if (::lstat(Paths::encode(folder_).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return std::nullopt;
        // A link or a file in the Trash's place is not the Trash.
        return FileError::fromErrno(ENOTDIR, FileError::Operation::move, folder_);
    }
    if (errno != ENOENT)
        return FileError::fromErrno(errno, FileError::Operation::move, folder_);
    auto error = files_.createDirectory(folder_, 0700);
    if (error && error->posixErrno == EEXIST)
        return std::nullopt;
    return error;
}

template <typename Move>
Trash::MoveResult Trash::moveUnderFreeName(const QString& name, const QString& path, const Move& move) const
{
    if (auto error = ensureFolder())
        return {QString(), error};

    for (int n = 1; n <= kMaxNumberedNames + 1; ++n) {
        QString candidateName;
        if (n == 1)
            candidateName = name;
        else if (n <= kMaxNumberedNames)
            candidateName = numberedName(name, n);
        else
            candidateName = suffixedName(name, QUuid::createUuid().toString(QUuid::WithoutBraces));
        const QString destination = Paths::appendingComponent(folder_, candidateName);
        auto error = move(destination);
        if (!error)
            return {destination, std::nullopt};
        if (error->posixErrno != EEXIST)
            return {QString(), error};
    }
    return {QString(), FileError::fromErrno(EEXIST, FileError::Operation::move, path)};
}

Trash::MoveResult Trash::moveToTrash(const QString& path) const
{
    return moveUnderFreeName(Paths::lastComponent(path), path,
                             [&](const QString& destination) { return files_.moveItem(path, destination); });
}

Trash::MoveResult Trash::moveToTrash(int folder, const QString& name, const QString& path) const
{
    return moveUnderFreeName(name, path, [&](const QString& destination) {
        return files_.moveItemAt(folder, name, destination, path);
    });
}
