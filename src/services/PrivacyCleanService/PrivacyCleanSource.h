#pragma once

#include "models/PrivacyItem.h"

#include <QFuture>
#include <QList>

#include <memory>

class PrivacyCleanService;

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
    explicit PrivacyCleanServiceSource(std::unique_ptr<PrivacyCleanService> service);
    ~PrivacyCleanServiceSource() override;

    QFuture<QList<PrivacyItem>> scan() override;
    QFuture<PrivacyClearOutcome> clear(const QList<PrivacyItem>& items) override;

private:
    std::unique_ptr<PrivacyCleanService> service_;
};
