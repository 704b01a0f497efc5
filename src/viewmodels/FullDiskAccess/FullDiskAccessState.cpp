/*
 * Probes for Full Disk Access and hands access requests to a coordinator. Both probing methods ask
 * the same probe and get the answer through a continuation tied to this object, but just one of
 * them stores it and emits `changed`.
 */
#include "viewmodels/FullDiskAccess/FullDiskAccessState.h"

#include "platform/Continuations.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "services/FullDiskAccessProbe/FullDiskAccessProbe.h"

#include <QMetaObject>
#include <QPointer>

FullDiskAccessState::FullDiskAccessState(std::unique_ptr<FullDiskAccessProbe> probe,
                                         PermissionCoordinator* coordinator, QObject* parent)
    : QObject(parent),
      coordinator_(coordinator),
      probe_(probe ? std::move(probe)
                   : std::make_unique<FullDiskAccessManagerProbe>(FullDiskAccessManager::shared()))
{
}

FullDiskAccessState::~FullDiskAccessState()
{
    // Released while the whole object still exists, before the other members and the QObject base
    // go.
    probe_.reset();
}

void FullDiskAccessState::setFdaBannerDismissed(bool value)
{
    bannerDismissed_ = value;
    Q_EMIT changed(Field::fdaBannerDismissed);
}

void FullDiskAccessState::checkFullDiskAccess()
{
    Continuations::whenFinished(probe_->hasFullDiskAccess(), this, [this](std::optional<bool> answer) {
        // No answer leaves the last known value in place, which is true until a probe has said
        // otherwise, and emits nothing.
        if (!answer)
            return;
        hasAccess_ = *answer;
        Q_EMIT changed(Field::hasFullDiskAccess);
    });
}

void FullDiskAccessState::probe(std::function<void(bool)> answer)
{
    Continuations::whenFinished(probe_->hasFullDiskAccess(), this,
                                [answer = std::move(answer)](std::optional<bool> hasAccess) {
                                    answer(hasAccess.value_or(true));
                                });
}

PermissionCoordinator& FullDiskAccessState::permissionCoordinator() const
{
    return coordinator_ ? *coordinator_ : PermissionCoordinator::shared();
}

void FullDiskAccessState::requestAccess(const PermissionCoordinator::PromptContext& context, const QStringList& paths,
                                        std::function<void()> retry)
{
    // The coordinator calls this at most once.
    auto later = [self = QPointer<FullDiskAccessState>(this), retry = std::move(retry)] {
        // The coordinator holds this callback and may call it after this object is gone, hence the
        // QPointer instead of a plain `this`.
        if (!self)
            return;
        // With this object as the context, Qt also drops the queued call if the object is
        // destroyed before the event loop reaches it.
        QMetaObject::invokeMethod(self.data(), retry, Qt::QueuedConnection);
    };
    permissionCoordinator().requestAccess(context, PermissionCoordinator::Presentation::mainWindow, paths,
                                          std::move(later));
}
