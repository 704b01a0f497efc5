#include "viewmodels/AppState.h"

#include "logic/utilities/Logger.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"

#include <QMetaObject>
#include <QPointer>

PermissionCoordinator& AppState::permissionCoordinator() const
{
    return permissionCoordinator_ ? *permissionCoordinator_ : PermissionCoordinator::shared();
}

void AppState::requestFullDiskAccessAndRetry(const QList<CleanableItem>& items,
                                             const PermissionCoordinator::PromptContext& context)
{
    assign(pendingPermissionRetryItems_, items, Field::pendingPermissionRetryItems);

    QStringList paths;
    paths.reserve(items.size());
    for (const CleanableItem& item : items)
        paths.append(item.path);

    // The coordinator calls this at most once. The retry itself runs on a
    // later turn of the event loop, never inside the coordinator's call, and
    // only while this object still exists.
    auto retry = [self = QPointer<AppState>(this), items, context] {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(), [self, items, context] { self->retryAfterFullDiskAccess(items, context); },
            Qt::QueuedConnection);
    };
    permissionCoordinator().requestAccess(context, PermissionCoordinator::Presentation::mainWindow, paths,
                                          std::move(retry));
}

QFuture<void> AppState::retryAfterFullDiskAccess(const QList<CleanableItem>& items,
                                                 const PermissionCoordinator::PromptContext& context)
{
    // The failure state goes before anything is removed again; stored
    // together, then announced.
    pendingPermissionRetryItems_.clear();
    cleanError_.reset();
    cleanErrorIsFDAFixable_ = false;
    Q_EMIT changed(Field::cleanErrorIsFDAFixable);
    Q_EMIT changed(Field::pendingPermissionRetryItems);
    Q_EMIT changed(Field::cleanError);

    if (items.isEmpty())
        return QtFuture::makeReadyFuture();
    if (context.kind() == PermissionCoordinator::PromptContext::Kind::uninstall) {
        // The uninstaller's files are removed by its own flow, never by a clean.
        QSet<QString> paths;
        for (const CleanableItem& item : items)
            paths.insert(item.path);
        removeSelectedFiles(paths);
        return QtFuture::makeReadyFuture();
    }
    return retryCleanItems(items);
}
