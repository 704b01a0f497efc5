#pragma once

#include "services/PermissionCoordinator/PermissionCoordinator.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class FullDiskAccessProbe;

// Full Disk Access as the state object sees it: the last probe's answer, the
// banner's dismissal, the probe itself and the hand-over to the access
// request. It lives on the GUI thread and is owned by AppState, which
// announces every change as `AppState::changed` with the field of the same
// name. The items that wait for access belong to the clean's failure state,
// not here.
class FullDiskAccessState : public QObject {
    Q_OBJECT

public:
    enum class Field { hasFullDiskAccess, fdaBannerDismissed };
    Q_ENUM(Field)

    // FullDiskAccessManager's probe when `probe` is null;
    // PermissionCoordinator::shared(), taken at first use, when
    // `coordinator` is null.
    FullDiskAccessState(std::unique_ptr<FullDiskAccessProbe> probe, PermissionCoordinator* coordinator,
                        QObject* parent = nullptr);
    ~FullDiskAccessState() override;

    bool hasFullDiskAccess() const { return hasAccess_; }
    bool fdaBannerDismissed() const { return bannerDismissed_; }
    void setFdaBannerDismissed(bool value);

    // Probes access off the GUI thread and publishes the answer.
    void checkFullDiskAccess();
    // Probes access without publishing; `answer` gets true when the probe
    // gives no answer (no offer of access that might not help).
    void probe(std::function<void(bool)> answer);

    PermissionCoordinator& permissionCoordinator() const;
    // Opens the access request in the main window for `paths`. `retry` runs
    // at most once, on a later turn of the event loop (never inside the
    // coordinator's call) and only while this object exists, once access is
    // there: at once, after a grant, or when the user retries.
    void requestAccess(const PermissionCoordinator::PromptContext& context, const QStringList& paths,
                       std::function<void()> retry);

Q_SIGNALS:
    void changed(FullDiskAccessState::Field field);

private:
    bool hasAccess_ = true;
    bool bannerDismissed_ = false;
    PermissionCoordinator* coordinator_;
    std::unique_ptr<FullDiskAccessProbe> probe_;  // last: released first
};
