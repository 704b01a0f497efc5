#pragma once

#include "services/SystemPrivacyService/SystemPrivacyService.h"

#include <QFuture>
#include <QList>

#include <memory>

// What the state object asks of the system privacy service, as futures that
// tests complete in the order they choose.
class SystemPrivacySource {
public:
    virtual ~SystemPrivacySource() = default;

    virtual QFuture<QList<SystemPrivacyItem>> scan() = 0;
    virtual QFuture<SystemPrivacyClearOutcome> clear(const QList<SystemPrivacyItem>& items) = 0;
};

// The program's source: a SystemPrivacyService, owned.
class SystemPrivacyServiceSource : public SystemPrivacySource {
public:
    explicit SystemPrivacyServiceSource(std::unique_ptr<SystemPrivacyService> service) : service_(std::move(service)) {}

    QFuture<QList<SystemPrivacyItem>> scan() override { return service_->scan(); }
    QFuture<SystemPrivacyClearOutcome> clear(const QList<SystemPrivacyItem>& items) override
    {
        return service_->clear(items);
    }

private:
    std::unique_ptr<SystemPrivacyService> service_;
};
