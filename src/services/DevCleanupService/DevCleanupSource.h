#pragma once

#include "services/DevCleanupService/DevCleanupService.h"

#include <QFuture>
#include <QList>
#include <QStringList>

#include <memory>

// What the state object asks of the developer cleanup service. Answers come
// back as futures, so that tests can hand in a source whose answers they
// complete in the order they choose.
class DevCleanupSource {
public:
    virtual ~DevCleanupSource() = default;

    virtual QFuture<QList<DevCleanupItem>> scan() = 0;
    virtual QFuture<QList<DevCleanupItem>> scanProjectArtifacts(const QStringList& folders,
                                                                DevCleanupService::ProgressHandler progress) = 0;
    virtual QFuture<DevCleanupService::RemovalOutcome> remove(const QList<DevCleanupItem>& items) = 0;
};

// The program's source: the one DevCleanupService, owned.
class DevCleanupServiceSource : public DevCleanupSource {
public:
    explicit DevCleanupServiceSource(std::unique_ptr<DevCleanupService> service) : service_(std::move(service)) {}

    QFuture<QList<DevCleanupItem>> scan() override { return service_->scan(); }
    QFuture<QList<DevCleanupItem>> scanProjectArtifacts(const QStringList& folders,
                                                        DevCleanupService::ProgressHandler progress) override
    {
        return service_->scanProjectArtifacts(folders, std::move(progress));
    }
    QFuture<DevCleanupService::RemovalOutcome> remove(const QList<DevCleanupItem>& items) override
    {
        return service_->remove(items);
    }

private:
    std::unique_ptr<DevCleanupService> service_;
};
