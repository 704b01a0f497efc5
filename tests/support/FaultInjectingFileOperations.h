#pragma once

#include "platform/FileOperations.h"

#include <QHash>
#include <QSet>

#include <functional>

// File operations that fail with a chosen errno for chosen paths, and
// otherwise act on the real file system. Lets tests produce permission
// failures even when they run as root.
class FaultInjectingFileOperations : public FileOperations {
public:
    enum class Op { remove, move, list, create, read, readLink };

    void failOn(Op op, const QString& path, int err) { faults_[key(op, path)] = err; }
    void clear() { faults_.clear(); }
    // Paths passed to any removal, in call order; the remove faults apply to all.
    const QStringList& removed() const { return removed_; }
    // Hooks given the path of the item being moved.
    std::function<void(const QString& path)> beforeOpeningParent;
    std::function<void(const QString& path)> beforeMove;

    std::optional<FileError> removeItem(const QString& path) override;
    std::optional<FileError> removeItemWithoutFollowingLinks(const QString& path, const QStringList& permittedLinks,
                                                             RemovalTally* tally = nullptr) override;
    std::optional<FileError> removeFileWithoutFollowingLinks(const QString& path, const QStringList& permittedLinks,
                                                             RemovalTally* tally = nullptr) override;
    // Runs `beforeOpeningParent` (when set) first: a test can change the way
    // to the item just before a move reaches its folder.
    std::optional<FileError> openParentFolder(const QString& path, const QStringList& permittedLinks,
                                              FileError::Operation operation, UniqueFd& folder) override;
    // Move faults apply to the entry's `path`. Runs `beforeMove` (when set)
    // first, after the item's folder was reached.
    std::optional<FileError> moveItemAt(int folder, const QString& name, int toFolder, const QString& toName,
                                        const QString& path) override;
    std::optional<FileError> contentsOfDirectory(const QString& path, QStringList& names) override;
    std::optional<FileError> createDirectory(const QString& path, mode_t mode) override;
    std::optional<FileError> readFirstBytes(const QString& path, qsizetype maxBytes, QByteArray& data) override;
    std::optional<FileError> destinationOfSymbolicLink(const QString& path, QByteArray& destination) override;

private:
    static QString key(Op op, const QString& path) { return QString::number(int(op)) + QLatin1Char(':') + path; }
    std::optional<int> fault(Op op, const QString& path) const;

    QHash<QString, int> faults_;
    QStringList removed_;
};
