#pragma once

#include "models/LoginItem.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <memory>
#include <variant>

class LoginItemsService;

// The answers of the login items service (`LoginItemsService::Toggled` and
// the rest name the same types).
struct LoginItemToggled {
    bool enabled = false;  // the state now in force
    friend bool operator==(const LoginItemToggled&, const LoginItemToggled&) = default;
};
struct LoginItemRemoved {
    friend bool operator==(const LoginItemRemoved&, const LoginItemRemoved&) = default;
};
struct LoginItemFailure {
    QString message;
    friend bool operator==(const LoginItemFailure&, const LoginItemFailure&) = default;
};
using LoginItemToggleResult = std::variant<LoginItemToggled, LoginItemFailure>;
using LoginItemRemovalResult = std::variant<LoginItemRemoved, LoginItemFailure>;

// What the state object asks of the login items service. Answers come back as
// futures, so that tests can hand in a source whose answers they complete in
// the order they choose.
class LoginItemsSource {
public:
    virtual ~LoginItemsSource() = default;

    virtual QFuture<QList<LoginItem>> loadLoginItems() = 0;
    virtual QFuture<LoginItemToggleResult> setEnabled(const LoginItem& item, bool enabled) = 0;
    virtual QFuture<LoginItemRemovalResult> remove(const LoginItem& item) = 0;
};

// The program's source: a LoginItemsService, owned.
class LoginItemsServiceSource : public LoginItemsSource {
public:
    explicit LoginItemsServiceSource(std::unique_ptr<LoginItemsService> service);
    ~LoginItemsServiceSource() override;

    QFuture<QList<LoginItem>> loadLoginItems() override;
    QFuture<LoginItemToggleResult> setEnabled(const LoginItem& item, bool enabled) override;
    QFuture<LoginItemRemovalResult> remove(const LoginItem& item) override;

private:
    std::unique_ptr<LoginItemsService> service_;
};
