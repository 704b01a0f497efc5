/*
 * Passes both calls to the owned service and returns its futures unchanged. The destructor is
 * defined here because deleting the service needs its complete type, which the header only
 * declares.
 */
#include "services/SystemPrivacyService/SystemPrivacySource.h"

#include "services/SystemPrivacyService/SystemPrivacyService.h"

SystemPrivacyServiceSource::SystemPrivacyServiceSource(std::unique_ptr<SystemPrivacyService> service)
    : service_(std::move(service))
{
}

SystemPrivacyServiceSource::~SystemPrivacyServiceSource() = default;

QFuture<QList<SystemPrivacyItem>> SystemPrivacyServiceSource::scan()
{
    return service_->scan();
}

QFuture<SystemPrivacyClearOutcome> SystemPrivacyServiceSource::clear(const QList<SystemPrivacyItem>& items)
{
    return service_->clear(items);
}
