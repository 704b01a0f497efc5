#include "logic/utilities/CleanupExclusions.h"

#include "platform/Paths.h"

#include <QHash>

#include <algorithm>

namespace CleanupExclusions {

namespace {

QString key()
{
    return QLatin1String(preferenceKey);
}

QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// The path with the links of its nearest existing ancestor resolved and the
// missing rest appended again, standardized: a path that does not exist yet
// below a link still compares by where the link leads.
QString resolvedPath(const QString& path)
{
    QString existing = path;
    QStringList missing;
    while (existing != QLatin1String("/") && !existing.isEmpty() && !Paths::exists(existing)) {
        missing.prepend(Paths::lastComponent(existing));
        existing = Paths::deletingLastComponent(existing);
    }
    if (existing.isEmpty())
        return Paths::standardize(path);
    QString resolved = Paths::resolvingSymlinks(existing);
    for (const QString& component : missing)
        resolved = Paths::appendingComponent(resolved, component);
    return Paths::standardize(resolved);
}

// Both forms of an absolute path, normalized for comparison.
struct Forms {
    QString written;
    QString resolved;

    explicit Forms(const QString& path)
    {
        const QString standardized = Paths::standardize(path);
        written = nfc(standardized);
        resolved = nfc(resolvedPath(standardized));
    }
};

bool covers(const QString& entry, const QString& candidate)
{
    // The candidate is the entry, lies inside it, or contains it.
    return Paths::isAtOrInside(candidate, entry) || Paths::isInside(entry, candidate);
}

}  // namespace

QStringList storedPaths(const Preferences& preferences)
{
    return preferences.stringListValue(key()).value_or(QStringList());
}

void add(const QString& path, Preferences& preferences)
{
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(u'\0')))
        return;

    // A set in which canonically equivalent spellings are one element; an
    // element already stored keeps its spelling.
    QStringList entries;
    QHash<QString, QString> byNormalForm;
    QStringList candidates = storedPaths(preferences);
    candidates.append(Paths::standardize(path));
    for (const QString& entry : candidates) {
        const QString normal = nfc(entry);
        if (byNormalForm.contains(normal))
            continue;
        byNormalForm.insert(normal, entry);
        entries.append(normal);
    }
    // Ascending order of Unicode scalar values of the normal forms.
    std::sort(entries.begin(), entries.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    QStringList sorted;
    sorted.reserve(entries.size());
    for (const QString& normal : entries)
        sorted.append(byNormalForm.value(normal));
    preferences.setStringList(key(), sorted);
}

bool excludes(const QString& path, const QStringList& paths)
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    const Forms candidate(path);
    for (const QString& entry : paths) {
        if (!entry.startsWith(QLatin1Char('/')))
            continue;
        const Forms excluded(entry);
        for (const QString& form : {excluded.written, excluded.resolved}) {
            if (form == QLatin1String("/"))
                return true;
            if (covers(form, candidate.written) || covers(form, candidate.resolved))
                return true;
        }
    }
    return false;
}

}  // namespace CleanupExclusions
