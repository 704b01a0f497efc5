#include "logic/scanning/ScanToolkit.h"

#include "logic/utilities/FileProtection.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/PathReporter.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kSmallestListedSize = 1024;  // children of this size or less are left out
// Entries of a shared temporary folder modified more recently are left alone.
constexpr qint64 kTemporaryEntryMinimumAge = 24 * 60 * 60;  // seconds

std::optional<QDateTime> dateFrom(const struct timespec& time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000, Qt::UTC);
}

}  // namespace

ScanToolkit::ScanToolkit(QString home, FileOperations& files, PathReporter& reporter, CancelToken cancel, Clock clock)
    : home_(std::move(home)), files_(&files), reporter_(&reporter), cancel_(std::move(cancel)), clock_(std::move(clock))
{
}

void ScanToolkit::reportPath(const QString& path) const
{
    reporter_->report(path);
}

QList<CleanableItem> ScanToolkit::scanDirectory(const QString& path, CleaningCategory category, bool /*recursive*/,
                                               int /*maxDepth*/, bool isSelected, const QSet<QString>& excluding) const
{
    return listChildren(path, category, isSelected, excluding, ChildRule::any);
}

QList<CleanableItem> ScanToolkit::scanSharedTemporaryFolder(const QString& path, CleaningCategory category,
                                                           bool isSelected) const
{
    return listChildren(path, category, isSelected, {}, ChildRule::staleOwnTemporary);
}

QList<CleanableItem> ScanToolkit::listChildren(const QString& path, CleaningCategory category, bool isSelected,
                                              const QSet<QString>& excluding, ChildRule rule) const
{
    if (isLinkedHomeLocation(path))
        return {};
    const QByteArray encoded = Paths::encode(path);
    if (!Paths::exists(path) || ::access(encoded.constData(), R_OK) != 0)
        return {};
    QStringList names;
    if (const auto error = files_->contentsOfDirectory(path, names)) {
        Logger::shared().log(QStringLiteral("Cannot enumerate ") + path + QStringLiteral(": ") + error->description,
                             LogLevel::warning,
                             QStringLiteral("scanDirectory(path:category:recursive:maxDepth:isSelected:excluding:)"));
        return {};
    }

    // In a shared temporary folder only what the user left there a day ago
    // or longer counts; anything fresher may be work in progress.
    const bool temporary = rule == ChildRule::staleOwnTemporary;
    const uid_t user = ::geteuid();
    const QDateTime staleBefore = temporary ? now().addSecs(-kTemporaryEntryMinimumAge) : QDateTime();

    // First the cheap tests, child by child in listing order; then the child
    // folders are measured side by side. Items keep the listing order.
    struct Candidate {
        QString name;
        QString path;
        bool isFolder = false;
        qint64 size = 0;
        std::optional<QDateTime> date;
    };
    QList<Candidate> candidates;
    QStringList folders;
    for (const QString& name : names) {
        if (cancel_.isCancelled())
            break;
        const QString childPath = Paths::appendingComponent(path, name);
        reportPath(childPath);
        if (!excluding.isEmpty() && excluding.contains(Paths::standardize(childPath)))
            continue;
        const QByteArray child = Paths::encode(childPath);
        struct stat followed;
        if (::stat(child.constData(), &followed) != 0)
            continue;  // nothing there, a dangling link included
        struct stat own;
        const bool ownRead = ::lstat(child.constData(), &own) == 0;
        if (ownRead && S_ISLNK(own.st_mode))
            continue;
        if (temporary) {
            if (!ownRead || own.st_uid != user || S_ISSOCK(own.st_mode) || S_ISFIFO(own.st_mode))
                continue;
            const std::optional<QDateTime> modified = dateFrom(own.st_mtim);
            if (!modified || *modified >= staleBefore)
                continue;
        }
        if (FileProtection::isProtectedFromDeletion(childPath))
            continue;
        Candidate candidate{name, childPath, S_ISDIR(followed.st_mode), 0, std::nullopt};
        if (candidate.isFolder) {
            folders.append(childPath);
        } else {
            if (!ownRead || own.st_size <= kSmallestListedSize)
                continue;
            candidate.size = own.st_size;
            candidate.date = dateFrom(own.st_mtim);
        }
        candidates.append(std::move(candidate));
    }

    const QList<DirectoryWalker::Measurement> measured = measureFolders(folders, temporary);
    QList<CleanableItem> items;
    qsizetype folderIndex = 0;
    for (Candidate& candidate : candidates) {
        if (candidate.isFolder) {
            const DirectoryWalker::Measurement measurement = measured.value(folderIndex++);
            // A socket or pipe inside: a program may still be using the
            // folder. A walk that did not see everything cannot tell.
            if (temporary && (measurement.socketsAndPipes > 0 || measurement.unreadable > 0 || measurement.cancelled))
                continue;
            candidate.size = measurement.bytes;
            if (candidate.size <= kSmallestListedSize)
                continue;
            candidate.date = fileModDate(candidate.path);
        }
        items.append(CleanableItem::make(candidate.name, candidate.path, candidate.size, category, isSelected,
                                         candidate.date));
    }
    return items;
}

bool ScanToolkit::isLinkedHomeLocation(const QString& path) const
{
    const QString standardized = Paths::standardize(path);
    return Paths::isInside(standardized, home_) && Paths::resolvingSymlinks(standardized) != standardized;
}

QList<DirectoryWalker::Measurement> ScanToolkit::measureFolders(const QStringList& paths, bool includeHidden) const
{
    QList<DirectoryWalker::Measurement> measurements(paths.size());
    QStringList walked;
    QList<qsizetype> walkedIndex;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (isLinkedHomeLocation(paths[i]))
            continue;
        walked.append(paths[i]);
        walkedIndex.append(i);
    }
    if (walked.isEmpty())
        return measurements;
    DirectoryWalker::Options options;
    options.skipHidden = !includeHidden;
    options.enterPackages = true;
    options.sizeRule = DirectoryWalker::SizeRule::allocated;
    options.cancel = cancel_;
    options.reporter = reporter_;
    const QList<DirectoryWalker::Measurement> results = DirectoryWalker::measureEach(walked, options);
    for (qsizetype i = 0; i < results.size(); ++i)
        measurements[walkedIndex[i]] = results[i];
    return measurements;
}

QList<qint64> ScanToolkit::directorySizes(const QStringList& paths) const
{
    QList<qint64> sizes;
    for (const DirectoryWalker::Measurement& measurement : measureFolders(paths, false))
        sizes.append(measurement.bytes);
    return sizes;
}

qint64 ScanToolkit::directorySize(const QString& path) const
{
    return directorySizes({path}).constFirst();
}

std::optional<ScanToolkit::MeasuredPath> ScanToolkit::measureFixedPath(const QString& path) const
{
    const QByteArray encoded = Paths::encode(path);
    struct stat followed;
    if (path.isEmpty() || ::stat(encoded.constData(), &followed) != 0 || ::access(encoded.constData(), R_OK) != 0)
        return std::nullopt;
    if (isLinkedHomeLocation(path))
        return std::nullopt;
    if (S_ISDIR(followed.st_mode))
        return MeasuredPath{directorySize(path), fileModDate(path)};
    struct stat own;
    if (::lstat(encoded.constData(), &own) != 0)
        return std::nullopt;
    return MeasuredPath{own.st_size, dateFrom(own.st_mtim)};
}

QDateTime ScanToolkit::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

std::optional<QDateTime> ScanToolkit::fileModDate(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(Paths::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return dateFrom(st.st_mtim);
}

QList<CleanableItem> ScanToolkit::deduplicatedItems(const QList<CleanableItem>& items)
{
    QSet<QString> seen;
    QList<CleanableItem> kept;
    for (const CleanableItem& item : items) {
        const QString key = Paths::standardize(item.path);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(item);
    }
    return kept;
}

void ScanToolkit::sortBySize(QList<CleanableItem>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const CleanableItem& a, const CleanableItem& b) { return a.size > b.size; });
}
