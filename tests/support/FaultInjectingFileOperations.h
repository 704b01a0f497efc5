#pragma once

#include "platform/FileOperations.h"

#include <QHash>
#include <QSet>

// File operations that fail with a chosen errno for chosen paths, and
// otherwise act on the real file system. Lets tests produce permission
// failures even when they run as root.
class FaultInjectingFileOperations : public FileOperations {
public:
    enum class Op { remove, move, list, create, read, readLink };

    void failOn(Op op, const QString& path, int err) { faults_[key(op, path)] = err; }
    void clear() { faults_.clear(); }
    // Paths passed to either removal, in call order; the remove faults apply to both.
    const QStringList& removed() const { return removed_; }

    std::optional<FileError> removeItem(const QString& path) override;
    std::optional<FileError> removeItemWithoutFollowingLinks(const QString& path,
                                                             const QStringList& permittedLinks) override;
    std::optional<FileError> moveItem(const QString& from, const QString& to) override;
    // Move faults apply to the entry's `path`.
    std::optional<FileError> moveItemAt(int folder, const QString& name, const QString& to,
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
