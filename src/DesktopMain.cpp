#include "ProgramEntry.h"

#include "logic/utilities/AppIdentity.h"
#include "logic/utilities/AppLanguage.h"
#include "platform/AppBundle.h"
#include "viewmodels/AppState.h"
#include "views/MainWindow.h"

#include <QApplication>

int sorvane_desktop_main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppIdentity::name());
    QApplication::setOrganizationDomain(QStringLiteral("sorvane.com"));
    QApplication::setApplicationVersion(
        AppBundle::main().infoValue(QStringLiteral("CFBundleShortVersionString")).toString());

    // The interface language chosen in the settings, before any text is shown.
    AppLanguages::applyAtLaunch(app);

    // The one state object, created with the first window; it owns the
    // services and starts the start-up work (disk usage, access probe, the
    // scheduler when onboarding is complete).
    AppState state;
    MainWindow window(state);
    window.show();
    return app.exec();
}
