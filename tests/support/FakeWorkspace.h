#pragma once

#include "platform/Workspace.h"

#include <QStringList>

// Records what the program asked the desktop to show, and shows nothing.
class FakeWorkspace : public Workspace {
public:
    void revealInFileManager(const QString& path) override { revealed.append(path); }
    bool openFullDiskAccessSettings() override
    {
        ++settingsOpened;
        return false;
    }

    bool openAddress(const QString& address) override
    {
        openedAddresses.append(address);
        return false;
    }

    QStringList revealed;
    int settingsOpened = 0;
    QStringList openedAddresses;
};
