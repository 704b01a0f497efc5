#include "ProgramEntry.h"

#include "logic/utilities/AppIdentity.h"
#include "logic/utilities/AppLanguage.h"
#include "platform/AppBundle.h"
#include "platform/SessionInstance.h"
#include "viewmodels/AppState.h"
#include "views/Shell/DesktopShell.h"
#include "views/design/FocusRing.h"
#include "views/design/Icons.h"
#include "views/design/ThemeManager.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr char noDisplayMessage[] =
    "Error: Sorvane needs a graphical session (X11 or Wayland), and none could be opened. "
    "The command-line mode works without one: sorvane help\n";

QtMessageHandler previousHandler = nullptr;

// While the application object connects to the display: the platform
// plugin's own complaints are left out, and its fatal "no platform could be
// initialized" becomes one line and exit status 1 instead of an abort.
void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(noDisplayMessage, stderr);
        ::_exit(1);
    }
    if (context.category && QByteArrayView(context.category).startsWith("qt.qpa"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

std::unique_ptr<QApplication> connectToDisplay(int& argc, char* argv[])
{
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    return app;
}

}  // namespace

int sorvane_desktop_main(int argc, char* argv[])
{
    const std::unique_ptr<QApplication> app = connectToDisplay(argc, argv);
    QApplication::setApplicationName(AppIdentity::name());
    QApplication::setOrganizationDomain(QStringLiteral("sorvane.com"));
    QApplication::setApplicationVersion(
        AppBundle::main().infoValue(QStringLiteral("CFBundleShortVersionString")).toString());
    // Every window carries the program's icon; the desktop entry of the same
    // name ties the windows to the installed entry and its icon.
    QApplication::setWindowIcon(Design::Icons::program());
    QGuiApplication::setDesktopFileName(AppBundle::main().bundleIdentifier());

    // One program per user session: a second start shows the running one's
    // window and ends here.
    SessionInstance instance(AppBundle::main().bundleIdentifier());
    if (instance.claim() == SessionInstance::Role::forwarded)
        return 0;

    // The interface language chosen in the settings, before any text is
    // shown; the appearance likewise.
    AppLanguages::applyAtLaunch(*app);
    Design::ThemeManager::shared().applyToApp();
    Design::installFocusRings();

    // The one state object; it owns the services and starts the start-up
    // work (disk usage, access probe, the scheduler when onboarding is
    // complete).
    AppState state;
    DesktopShell shell(state);
    shell.answerLaterStarts(instance);
    shell.start();
    return app->exec();
}
