#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

// One file or folder that an application left behind; items compare by path.
struct LeftoverItem {
    QUuid id;
    QString path;
    qint64 size = 0;

    friend bool operator==(const LeftoverItem& a, const LeftoverItem& b) { return a.path == b.path; }
};

// An application bundle that arrived in the Trash and what it left behind;
// alerts compare by id.
struct LeftoverAlert {
    QUuid id;
    QString appName;
    QString bundleIdentifier;
    QDateTime detectedAt;
    QList<LeftoverItem> items;

    friend bool operator==(const LeftoverAlert& a, const LeftoverAlert& b) { return a.id == b.id; }
};
