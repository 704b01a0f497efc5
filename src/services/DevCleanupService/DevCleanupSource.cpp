/*
 * Forwards calls made through the source interface to the service it owns and hands back the
 * service's futures unchanged.
 */
#include "services/DevCleanupService/DevCleanupSource.h"

#include "services/DevCleanupService/DevCleanupService.h"

DevCleanupServiceSource::DevCleanupServiceSource(std::unique_ptr<DevCleanupService> service)
    : service_(std::move(service))
{
}

// Defined here, where DevCleanupService is a complete type: the header merely declares it, and
// unique_ptr needs the whole class to delete it.
DevCleanupServiceSource::~DevCleanupServiceSource() = default;

QFuture<QList<DevCleanupItem>> DevCleanupServiceSource::scan()
{
    return service_->scan();
}

QFuture<QList<DevCleanupItem>> DevCleanupServiceSource::scanProjectArtifacts(const QStringList& folders,
                                                                             ProgressHandler progress)
{
    return service_->scanProjectArtifacts(folders, std::move(progress));
}

QFuture<DevCleanupRemovalOutcome> DevCleanupServiceSource::remove(const QList<DevCleanupItem>& items)
{
    return service_->remove(items);
}
