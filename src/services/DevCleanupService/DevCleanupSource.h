#pragma once

#include "models/DevCleanupItem.h"

#include <QFuture>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class DevCleanupService;

// What the state object asks of the developer cleanup service. Answers come
// back as futures, so that tests can hand in a source whose answers they
// complete in the order they choose.
class DevCleanupSource {
public:
    // A fraction from 0 to 1, called on the service's thread.
    using ProgressHandler = std::function<void(double)>;

    virtual ~DevCleanupSource() = default;

    virtual QFuture<QList<DevCleanupItem>> scan() = 0;
    virtual QFuture<QList<DevCleanupItem>> scanProjectArtifacts(const QStringList& folders,
                                                                ProgressHandler progress) = 0;
    virtual QFuture<DevCleanupRemovalOutcome> remove(const QList<DevCleanupItem>& items) = 0;
};

// The program's source: the one DevCleanupService, owned.
class DevCleanupServiceSource : public DevCleanupSource {
public:
    explicit DevCleanupServiceSource(std::unique_ptr<DevCleanupService> service);
    ~DevCleanupServiceSource() override;

    QFuture<QList<DevCleanupItem>> scan() override;
    QFuture<QList<DevCleanupItem>> scanProjectArtifacts(const QStringList& folders,
                                                        ProgressHandler progress) override;
    QFuture<DevCleanupRemovalOutcome> remove(const QList<DevCleanupItem>& items) override;

private:
    std::unique_ptr<DevCleanupService> service_;
};
