#pragma once

#include "platform/Workspace.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Records what the program asked the desktop to show, and shows nothing.
class FakeWorkspace : public Workspace {
public:
    void revealInFileManager(const QString& path) override { revealed.append(path); }
    void openFolder(const QString& path) override { openedFolders.append(path); }
    bool openFullDiskAccessSettings() override
    {
        ++settingsOpened;
        return false;
    }

    bool openAddress(const QUrl& address) override
    {
        opened.append(address);
        return opens ? opens(address) : true;
    }
    std::optional<QString> applicationPath(const QString& bundleIdentifier) override
    {
        const auto found = applications.constFind(bundleIdentifier);
        return found == applications.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }

    QStringList revealed;
    QStringList openedFolders;
    // Every address asked for, whatever its scheme.
    QList<QUrl> opened;
    // Whether an address opens; empty: every one does.
    std::function<bool(const QUrl&)> opens;
    // Application bundles by identifier.
    QHash<QString, QString> applications;
    int settingsOpened = 0;
};
