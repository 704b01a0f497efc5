#pragma once

#include "models/SystemPrivacyItem.h"

#include <QFuture>
#include <QList>

#include <memory>

class SystemPrivacyService;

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
    explicit SystemPrivacyServiceSource(std::unique_ptr<SystemPrivacyService> service);
    ~SystemPrivacyServiceSource() override;

    QFuture<QList<SystemPrivacyItem>> scan() override;
    QFuture<SystemPrivacyClearOutcome> clear(const QList<SystemPrivacyItem>& items) override;

private:
    std::unique_ptr<SystemPrivacyService> service_;
};
