/*
 * Passes each request straight on to the LoginItemsService it owns and hands back that service's
 * future unchanged.
 */
#include "services/LoginItemsService/LoginItemsSource.h"

#include "services/LoginItemsService/LoginItemsService.h"

LoginItemsServiceSource::LoginItemsServiceSource(std::unique_ptr<LoginItemsService> service)
    : service_(std::move(service))
{
}

// Defaulted here because deleting the service needs its complete type, which the header only
// declares ahead.
LoginItemsServiceSource::~LoginItemsServiceSource() = default;

QFuture<QList<LoginItem>> LoginItemsServiceSource::loadLoginItems()
{
    return service_->loadLoginItems();
}

QFuture<LoginItemToggleResult> LoginItemsServiceSource::setEnabled(const LoginItem& item, bool enabled)
{
    return service_->setEnabled(item, enabled);
}

QFuture<LoginItemRemovalResult> LoginItemsServiceSource::remove(const LoginItem& item)
{
    return service_->remove(item);
}
