#pragma once

#include "platform/PreferredLanguages.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// A bundle record: the program's own (compiled in) or one read from a bundle
// folder on disk, with its information dictionary.
class AppBundle {
public:
    // The running program's bundle.
    static const AppBundle& main();

    // The bundle at `path`, which must name a folder (links followed);
    // absent otherwise. Its information dictionary is "Contents/Info.plist"
    // (XML or binary); a missing, unreadable or malformed list leaves it
    // empty. The first of `preferredLanguages` that the bundle is localized
    // for (a "<language>.lproj" folder in "Contents/Resources", matched whole
    // or by its language part), else its development region, picks the
    // "InfoPlist.strings" whose entries `localizedInfoValue` prefers.
    static std::optional<AppBundle> open(const QString& path,
                                         const QStringList& preferredLanguages = PreferredLanguages::list());

    AppBundle(QVariantMap info, QString bundlePath, QVariantMap localizedInfo = {});

    // The value under `key` ("CFBundleIdentifier", "CFBundleName",
    // "CFBundleShortVersionString", ...); an invalid variant when absent.
    QVariant infoValue(const QString& key) const { return info_.value(key); }
    // The localized value under `key` where the bundle has one, else `infoValue`.
    QVariant localizedInfoValue(const QString& key) const;
    // The identifier, or empty when there is none (or it is not text).
    QString bundleIdentifier() const;
    QString bundlePath() const { return bundlePath_; }

private:
    QVariantMap info_;
    QString bundlePath_;
    QVariantMap localizedInfo_;
};
