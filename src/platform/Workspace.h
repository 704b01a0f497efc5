#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the desktop does for the program when it shows things to the user: a
// file manager window with an item selected, and the settings page where the
// user grants the program Full Disk Access. Injectable so that tests can see
// what was asked and never open anything.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The desktop's own (a DesktopWorkspace on the application's thread).
    static Workspace& standard();

    // Shows `path` selected in a file manager window. Returns at once; any
    // thread. Nothing is reported back: a desktop that cannot do it shows
    // nothing.
    virtual void revealInFileManager(const QString& path) = 0;

    // Opens the folder `path` in a file manager window. Returns at once; any
    // thread; nothing is reported back.
    virtual void openFolder(const QString& path) = 0;

    // Opens the system settings page where the user grants the program Full
    // Disk Access, and answers whether one was opened. This system has no
    // such page and no such permission: nothing opens and the answer is
    // always false.
    virtual bool openFullDiskAccessSettings() = 0;

    // Opens an address: a web page ("https:", "http:") in the desktop's
    // default browser; answers whether the desktop took it. Other schemes,
    // such as the settings panes of "x-apple.systempreferences:", have no
    // counterpart here and open nothing.
    virtual bool openAddress(const QUrl& address) = 0;

    // The bundle of the application with this identifier ("com.apple.mail"),
    // or none. This system keeps no register of such bundles: none here.
    virtual std::optional<QString> applicationPath(const QString& bundleIdentifier) = 0;
};

// The desktop's file manager, asked over the session bus
// (org.freedesktop.FileManager1, ShowItems), asynchronously with a short
// time-out. When no file manager takes the request (no bus, no service, an
// error or no answer in time), the folder that holds the item is opened with
// the desktop's default handler instead. Lives on the GUI thread; calls from
// other threads are carried over to it.
class DesktopWorkspace : public QObject, public Workspace {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.FileManager1";
    static constexpr const char* objectPath = "/org/freedesktop/FileManager1";
    static constexpr const char* interfaceName = "org.freedesktop.FileManager1";
    static constexpr int defaultTimeoutMs = 3000;

    // Opens a location with the desktop's default handler; answers whether
    // the desktop took it.
    using OpenUrl = std::function<bool(const QUrl&)>;

    // An empty `openUrl` means `openWithDesktop`.
    explicit DesktopWorkspace(QDBusConnection connection = QDBusConnection::sessionBus(), OpenUrl openUrl = {},
                              int timeoutMs = defaultTimeoutMs, QObject* parent = nullptr);

    void revealInFileManager(const QString& path) override;
    // With the desktop's default handler for the folder.
    void openFolder(const QString& path) override;
    bool openFullDiskAccessSettings() override;
    bool openAddress(const QUrl& address) override;
    std::optional<QString> applicationPath(const QString& bundleIdentifier) override;

    // QDesktopServices::openUrl; false without a GUI application object, so
    // that the command-line mode never starts a desktop program.
    static bool openWithDesktop(const QUrl& url);

Q_SIGNALS:
    // A reveal has been handed over: to the file manager, or else (when
    // `byFileManager` is false) as the opening of the folder that holds it.
    void revealFinished(const QString& path, bool byFileManager);

private:
    void showItems(const QString& path);
    void openContainingFolder(const QString& path);

    QDBusConnection connection_;
    OpenUrl openUrl_;
    const int timeoutMs_;
};
