#pragma once

#include "support/LayoutOverride.h"

#include <QByteArray>
#include <QString>

// The enclosing scope runs in the desktop layout on a fixture home whose XDG
// base folders are set apart from their default places (".xdg/cache",
// ".xdg/config", ".xdg/data" below the home), so that a place built from the
// home by hand is told from one taken from the XDG variables. The variables
// are restored at the end.
class DesktopHome {
public:
    explicit DesktopHome(QString home);
    ~DesktopHome();
    DesktopHome(const DesktopHome&) = delete;
    DesktopHome& operator=(const DesktopHome&) = delete;

    QString home() const { return home_; }
    QString cache() const { return home_ + QStringLiteral("/.xdg/cache"); }
    QString config() const { return home_ + QStringLiteral("/.xdg/config"); }
    QString data() const { return home_ + QStringLiteral("/.xdg/data"); }
    // The desktop's home Trash and the folder of its trashed items.
    QString trash() const { return data() + QStringLiteral("/Trash"); }

    // Writes "<config>/user-dirs.dirs".
    void writeUserDirs(const QByteArray& content) const;

private:
    QString home_;
    LayoutOverride layout_;
    QByteArray previous_[3];
    bool wasSet_[3];
};
