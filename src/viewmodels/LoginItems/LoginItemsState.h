#pragma once

#include "models/LoginItem.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LoginItemsSource;
class Logger;

// The login items' part of the state object: the last listing, the loading
// flag, the message of the last failed toggle or removal, and the actions.
// It lives on the GUI thread and is owned by AppState, which announces every
// assignment as `AppState::changed` with the field of the same name.
//
// Each action returns at once; the answer is applied on the GUI thread. Only
// the listing is guarded against a second start: toggles and removals may
// overlap and are matched to entries by id, so an answer for an entry that a
// newer listing replaced changes nothing. A withdrawn listing ends the
// loading state and keeps the entries shown; a withdrawn toggle or removal
// changes nothing.
class LoginItemsState : public QObject {
    Q_OBJECT

public:
    enum class Field { loginItems, isLoadingLoginItems, loginItemsError };
    Q_ENUM(Field)

    // A LoginItemsService logging to `logger` when `source` is null.
    LoginItemsState(std::unique_ptr<LoginItemsSource> source, Logger& logger, QObject* parent = nullptr);
    ~LoginItemsState() override;

    // The last listing, in the service's order.
    const QList<LoginItem>& loginItems() const { return items_; }
    bool isLoadingLoginItems() const { return isLoading_; }
    // The message of the last failed toggle or removal, until the page's
    // alert clears it.
    const std::optional<QString>& loginItemsError() const { return error_; }
    void setLoginItemsError(std::optional<QString> value);

    // Lists the login items again; nothing while a listing runs.
    void loadLoginItems();
    // Asks to switch `item` to the opposite of its `isEnabled`. Nothing
    // changes until the answer; a success rewrites the entry with the same id.
    void toggleLoginItem(const LoginItem& item);
    // Asks to move `item`'s entry to the Trash; a success drops the entries
    // with its id.
    void removeLoginItem(const LoginItem& item);

Q_SIGNALS:
    void changed(LoginItemsState::Field field);

private:
    QList<LoginItem> items_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    std::unique_ptr<LoginItemsSource> source_;  // last: released first
};
