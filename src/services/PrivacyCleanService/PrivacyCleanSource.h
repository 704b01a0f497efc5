#pragma once

#include "services/PrivacyCleanService/PrivacyCleanService.h"

#include <QFuture>
#include <QList>

#include <memory>

// What the state object asks of the browser privacy service. Answers come
// back as futures, so that tests can hand in a source whose answers they
// complete in the order they choose.
class PrivacyCleanSource {
public:
    virtual ~PrivacyCleanSource() = default;

    virtual QFuture<QList<PrivacyItem>> scan() = 0;
    virtual QFuture<PrivacyClearOutcome> clear(const QList<PrivacyItem>& items) = 0;
};

// The program's source: a PrivacyCleanService, owned.
class PrivacyCleanServiceSource : public PrivacyCleanSource {
public:
    explicit PrivacyCleanServiceSource(std::unique_ptr<PrivacyCleanService> service) : service_(std::move(service)) {}

    QFuture<QList<PrivacyItem>> scan() override { return service_->scan(); }
    QFuture<PrivacyClearOutcome> clear(const QList<PrivacyItem>& items) override { return service_->clear(items); }

private:
    std::unique_ptr<PrivacyCleanService> service_;
};
