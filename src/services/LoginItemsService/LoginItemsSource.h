#pragma once

#include "services/LoginItemsService/LoginItemsService.h"

#include <QFuture>
#include <QList>

#include <memory>

// What the state object asks of the login items service. Answers come back as
// futures, so that tests can hand in a source whose answers they complete in
// the order they choose.
class LoginItemsSource {
public:
    virtual ~LoginItemsSource() = default;

    virtual QFuture<QList<LoginItem>> loadLoginItems() = 0;
    virtual QFuture<LoginItemsService::ToggleResult> setEnabled(const LoginItem& item, bool enabled) = 0;
    virtual QFuture<LoginItemsService::RemovalResult> remove(const LoginItem& item) = 0;
};

// The program's source: a LoginItemsService, owned.
class LoginItemsServiceSource : public LoginItemsSource {
public:
    explicit LoginItemsServiceSource(std::unique_ptr<LoginItemsService> service) : service_(std::move(service)) {}

    QFuture<QList<LoginItem>> loadLoginItems() override { return service_->loadLoginItems(); }
    QFuture<LoginItemsService::ToggleResult> setEnabled(const LoginItem& item, bool enabled) override
    {
        return service_->setEnabled(item, enabled);
    }
    QFuture<LoginItemsService::RemovalResult> remove(const LoginItem& item) override { return service_->remove(item); }

private:
    std::unique_ptr<LoginItemsService> service_;
};
