/*
 * Supplies hashes, raw names, translated texts and totals for the duplicate finder's values. The
 * hash functions combine the fields that the matching operator== compares, so equal values hash
 * alike in a QHash or QSet. Skip reasons go through one table that ties an enum value to its raw
 * name and English source text, and the text is translated only when a label is asked for. Totals
 * are computed from the groups at each call, so they follow later changes to the lists.
 */
#include "models/DuplicateScan.h"

#include "models/CaseTable.h"
#include "models/Localizable.h"

#include <QtGlobal>

size_t qHash(const DuplicateFileIdentity& identity, size_t seed)
{
    return qHashMulti(seed, identity.device, identity.inode, identity.size, identity.modifiedSeconds,
                      identity.modifiedNanoseconds, identity.flags);
}

size_t qHash(const DuplicatePhysicalFileID& id, size_t seed)
{
    return qHashMulti(seed, id.device, id.inode);
}

size_t qHash(const DuplicateFile& file, size_t seed)
{
    // The has_value flag feeds the hash separately because value_or turns an absent date into the
    // same invalid QDateTime that a present one may hold, while operator== tells the two apart.
    return qHashMulti(seed, file.url, file.size, file.modifiedAt.has_value(),
                      file.modifiedAt.value_or(QDateTime()), file.digest, file.identity);
}

size_t qHash(const DuplicateGroup& group, size_t seed)
{
    // Each result seeds the next hash, so the order of the files counts, as it does in the list's
    // operator==. A group without files gets the hash of its digest alone.
    seed = qHash(group.digest, seed);
    for (const DuplicateFile& file : group.files)
        seed = qHash(file, seed);
    return seed;
}

size_t qHash(const DuplicateSkippedFile& file, size_t seed)
{
    return qHashMulti(seed, file.url, int(file.reason), file.detail.has_value(), file.detail.value_or(QString()));
}

size_t qHash(const DuplicateTrashFailure& failure, size_t seed)
{
    return qHashMulti(seed, failure.url, failure.message);
}

namespace DuplicateSkipReasons {

namespace {

struct ReasonText {
    DuplicateSkipReason value;
    const char* raw;
    const char* label;
};

// A new reason needs a row here, since its raw name and label are both read from the table.
// QT_TRANSLATE_NOOP only marks the literal for extraction and leaves it in English.
constexpr ReasonText kReasons[] = {
    {DuplicateSkipReason::symbolicLink, "symbolicLink", QT_TRANSLATE_NOOP("Localizable", "Symbolic link")},
    {DuplicateSkipReason::package, "package", QT_TRANSLATE_NOOP("Localizable", "Package contents")},
    {DuplicateSkipReason::cloudPlaceholder, "cloudPlaceholder", QT_TRANSLATE_NOOP("Localizable", "Cloud-only file")},
    {DuplicateSkipReason::hardLink, "hardLink", QT_TRANSLATE_NOOP("Localizable", "Hard-linked copy")},
    {DuplicateSkipReason::inaccessible, "inaccessible", QT_TRANSLATE_NOOP("Localizable", "Access denied")},
    {DuplicateSkipReason::changedDuringScan, "changedDuringScan",
     QT_TRANSLATE_NOOP("Localizable", "Changed during scan")},
    {DuplicateSkipReason::unreadable, "unreadable", QT_TRANSLATE_NOOP("Localizable", "Could not read")},
};

const ReasonText& textOf(DuplicateSkipReason reason)
{
    return CaseTable::row(kReasons, reason);
}

}  // namespace

QString rawValue(DuplicateSkipReason reason)
{
    return QString::fromLatin1(textOf(reason).raw);
}

std::optional<DuplicateSkipReason> fromRawValue(const QString& raw)
{
    return CaseTable::fromRaw(kReasons, raw);
}

QString label(DuplicateSkipReason reason)
{
    return Localizable::tr(textOf(reason).label);
}

}  // namespace DuplicateSkipReasons

QString DuplicateSkippedFile::id() const
{
    // A hard link at /a/b gives "hardLink:/a/b", so one path skipped for two reasons has two ids.
    return DuplicateSkipReasons::rawValue(reason) + QLatin1Char(':') + url;
}

qsizetype DuplicateScanResult::duplicateFileCount() const
{
    qsizetype count = 0;
    for (const DuplicateGroup& group : groups)
        count += group.files.size();
    return count;
}

qint64 DuplicateScanResult::reclaimableSize() const
{
    qint64 total = 0;
    for (const DuplicateGroup& group : groups) {
        // Three files of 100 bytes add 2 × 100 = 200, and a single file adds 0. An empty group
        // must be passed over because first() needs an element.
        if (!group.files.isEmpty())
            total += qint64(group.files.size() - 1) * group.files.first().size;
    }
    return total;
}

QString DuplicateScanProgress::rawValue(Phase phase)
{
    return phase == Phase::discovering ? QStringLiteral("discovering") : QStringLiteral("hashing");
}

std::optional<DuplicateScanProgress::Phase> DuplicateScanProgress::phaseFromRawValue(const QString& raw)
{
    // The match is exact and case-sensitive, so "Hashing" yields no phase.
    if (raw == QLatin1String("discovering"))
        return Phase::discovering;
    if (raw == QLatin1String("hashing"))
        return Phase::hashing;
    return std::nullopt;
}

QString DuplicateFinderError::errorDescription() const
{
    const char* message = nullptr;
    switch (kind) {
    case Kind::invalidFolder:
        message = QT_TRANSLATE_NOOP("Localizable", "The selected folder cannot be scanned: ");
        break;
    case Kind::invalidSelection:
        message = QT_TRANSLATE_NOOP("Localizable", "The protected copy cannot be moved to Trash: ");
        break;
    case Kind::keeperChanged:
        message = QT_TRANSLATE_NOOP("Localizable", "The copy marked Keep is missing or changed: ");
        break;
    case Kind::fileChanged:
        message = QT_TRANSLATE_NOOP("Localizable", "A selected file is missing or changed: ");
        break;
    case Kind::contentChanged:
        message = QT_TRANSLATE_NOOP("Localizable", "A selected file no longer matches its kept copy: ");
        break;
    }
    // Only the fixed text is looked up; the path is appended untranslated, which is why the source
    // texts end in a colon and a space.
    return Localizable::tr(message) + path;
}
