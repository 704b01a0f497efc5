#include "support/TestEnvironment.h"

#include "platform/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace TestEnvironment {

namespace {
QString g_processFolder;
}

void setUp(const char* programName)
{
    const QString program = QFileInfo(QString::fromLocal8Bit(programName)).fileName();
    g_processFolder = QStringLiteral(SORVANE_FIXTURE_ROOT "/%1-%2").arg(program).arg(::getpid());
    FileOperations::standard().removeItem(g_processFolder);
    for (const QString& folder : {home(), systemRoot(), configFolder()})
        QDir().mkpath(folder);
    qputenv("HOME", home().toUtf8());
    qputenv("XDG_CONFIG_HOME", configFolder().toUtf8());
    // The other XDG base folders (the desktop layout's caches, data and the
    // home Trash) follow the fixture home unless a test sets them, and the
    // system's config folders are those under the fixture root: none of the
    // session's own is ever read.
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_DIRS"})
        qunsetenv(variable);
    qputenv("SORVANE_SYSTEM_ROOT", systemRoot().toUtf8());
    // The user's runtime folder (private temporary files, and Qt's runtime
    // location) is a fixture folder too, never the session's or one in /tmp.
    resetRuntimeFolder();
    qputenv("XDG_RUNTIME_DIR", runtimeFolder().toUtf8());
    // No test reaches the desktop's session bus: the default one is a socket
    // that does not exist. Tests that need a bus start their own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", absentSessionBusAddress().toUtf8());
}

void tearDown()
{
    if (!g_processFolder.isEmpty())
        FileOperations::standard().removeItem(g_processFolder);
}

QString processFolder() { return g_processFolder; }
QString home() { return g_processFolder + QStringLiteral("/home"); }
QString systemRoot() { return g_processFolder + QStringLiteral("/system"); }
QString configFolder() { return g_processFolder + QStringLiteral("/config"); }
QString runtimeFolder() { return g_processFolder + QStringLiteral("/runtime"); }

QString desktopScreenConfig()
{
    const QString path = g_processFolder + QStringLiteral("/offscreen-screen.json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(R"({"windowFrameMargins": false,
                      "screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1200,
                                   "logicalDpi": 96, "logicalBpp": 32, "dpr": 1}]})");
    return path;
}

void resetRuntimeFolder()
{
    FileOperations::standard().removeItem(runtimeFolder());
    ::mkdir(runtimeFolder().toUtf8().constData(), 0700);
    ::chmod(runtimeFolder().toUtf8().constData(), 0700);
}
QString absentSessionBusAddress()
{
    return QStringLiteral("unix:path=") + g_processFolder + QStringLiteral("/no-session-bus");
}

}  // namespace TestEnvironment
