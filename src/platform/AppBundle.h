#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The program's own bundle record: its identifier, name, version and build
// number, compiled in, and the folder the executable lives in.
class AppBundle {
public:
    // The running program's bundle.
    static const AppBundle& main();

    AppBundle(QVariantMap info, QString bundlePath);

    // "CFBundleIdentifier", "CFBundleName", "CFBundleShortVersionString",
    // "CFBundleVersion"; an invalid variant when the key is absent.
    QVariant infoValue(const QString& key) const { return info_.value(key); }
    // The identifier, or empty when there is none.
    QString bundleIdentifier() const;
    QString bundlePath() const { return bundlePath_; }

private:
    QVariantMap info_;
    QString bundlePath_;
};
