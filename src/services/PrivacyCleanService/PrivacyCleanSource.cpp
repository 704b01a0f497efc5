/*
 * Passes each scan and clear straight to the owned service and returns its future unchanged.
 */
#include "services/PrivacyCleanService/PrivacyCleanSource.h"

#include "services/PrivacyCleanService/PrivacyCleanService.h"

PrivacyCleanServiceSource::PrivacyCleanServiceSource(std::unique_ptr<PrivacyCleanService> service)
    : service_(std::move(service))
{
}

// Defined here because unique_ptr needs the complete PrivacyCleanService to delete it.
PrivacyCleanServiceSource::~PrivacyCleanServiceSource() = default;

QFuture<QList<PrivacyItem>> PrivacyCleanServiceSource::scan()
{
    return service_->scan();
}

QFuture<PrivacyClearOutcome> PrivacyCleanServiceSource::clear(const QList<PrivacyItem>& items)
{
    return service_->clear(items);
}
