#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// Records what the program asked the desktop to show, and shows nothing.
class FakeWorkspace : public Workspace {
public:
    void revealInFileManager(const QString& path) override { revealed.append(path); }
    bool openFullDiskAccessSettings() override
    {
        ++settingsOpened;
        return false;
    }

    bool openAddress(const QUrl& address) override
    {
        opened.append(address);
        return true;
    }

    QStringList revealed;
    // Every address asked for, whatever its scheme.
    QList<QUrl> opened;
    int settingsOpened = 0;
};
