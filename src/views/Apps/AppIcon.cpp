/*
 * Finds an application's icon by trying its own icon file, then the system's file icon for its
 * path, then a drawn symbol.
 */
#include "views/Apps/AppIcon.h"

#include "views/design/Icons.h"
#include "views/design/Tokens.h"

#include <QFileIconProvider>
#include <QFileInfo>

QIcon appIcon(const InstalledApp& app)
{
    if (!app.icon.isEmpty()) {
        QIcon icon(app.icon);
        // An icon made from an unreadable file need not be null, so a pixmap is requested as the
        // test.
        if (!icon.pixmap(32, 32).isNull())
            return icon;
    }
    if (QFileInfo::exists(app.path)) {
        static const QFileIconProvider provider;
        const QIcon icon = provider.icon(QFileInfo(app.path));
        if (!icon.isNull())
            return icon;
    }
    // No icon of its own: the generic application symbol.
    return QIcon(Design::Icons::pixmap(QStringLiteral("app.fill"), 64, Design::Tint::blue.resolve()));
}
