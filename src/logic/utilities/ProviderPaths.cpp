/*
 * Tests whether a path belongs to a cloud provider's storage by comparing its standardised and
 * resolved forms with denied folders under each distinct form of the home. Both sides are brought
 * to one Unicode form before the comparison.
 */
#include "logic/utilities/ProviderPaths.h"

#include "platform/Paths.h"
#include "platform/Places.h"

namespace ProviderPaths {

namespace {

// Composes accents, so "é" stored as one character or as "e" plus a mark compares equal.
QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

const QStringList& deniedPlaces()
{
    static const QStringList places{
        QStringLiteral("~/Library/Mobile Documents"),
        QStringLiteral("~/Library/CloudStorage"),
        QStringLiteral("~/Library/Application Support/FileProvider"),
        QStringLiteral("~/Library/Application Support/CloudDocs"),
        QStringLiteral("~/Library/Daemon Containers"),
        QStringLiteral("~/Library/Caches/CloudKit"),
        QStringLiteral("~/Library/Caches/com.apple.bird"),
        QStringLiteral("~/Library/Caches/com.apple.cloudkit"),
        QStringLiteral("~/Library/Caches/com.apple.cloudd"),
        QStringLiteral("~/Library/Caches/com.apple.FileProvider"),
    };
    return places;
}

}  // namespace

QStringList deniedRoots(const QString& homeDirectory)
{
    const QString resolved = Paths::resolvingSymlinks(homeDirectory);
    QStringList forms;
    // A home reached through a link has two spellings, and a path may use either. Equivalent forms
    // are dropped so that the same roots are not listed twice.
    for (const QString& form : {Paths::standardize(homeDirectory), resolved, Paths::standardize(resolved)}) {
        bool seen = false;
        for (const QString& earlier : forms)
            seen = seen || Paths::equivalentNames(earlier, form);
        if (!seen)
            forms.append(form);
    }
    QStringList roots;
    for (const QString& form : forms)
        roots += Places::locateAll(deniedPlaces(), form);
    return roots;
}

bool isProviderOwned(const QString& path, const QString& homeDirectory)
{
    // The roots are worked out anew on each call, which includes resolving the home's links.
    QStringList roots = deniedRoots(homeDirectory);
    for (QString& root : roots)
        root = nfc(root);
    for (const QString& form : {Paths::standardize(path), Paths::resolvingSymlinks(path)}) {
        // Matches anywhere in the path and in exact case, so such a container is recognised even
        // outside the denied roots.
        if (form.contains(QLatin1String("com~apple~")))
            return true;
        const QString normalized = nfc(form);
        for (const QString& root : roots) {
            if (Paths::isAtOrInside(normalized, root))
                return true;
        }
    }
    return false;
}

}  // namespace ProviderPaths
