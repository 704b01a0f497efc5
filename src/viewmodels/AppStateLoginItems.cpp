#include "viewmodels/AppState.h"

#include "platform/Continuations.h"

#include <algorithm>

// The login-item actions. Each returns at once; the answer is applied on the
// GUI thread. Only the listing is guarded against a second start: toggles and
// removals may overlap and are matched to entries by id, so an answer for an
// entry that a newer listing replaced changes nothing. A withdrawn listing
// ends the loading state and keeps the entries shown; a withdrawn toggle or
// removal changes nothing.

void AppState::setLoginItemsError(std::optional<QString> value)
{
    assign(loginItemsError_, std::move(value), Field::loginItemsError);
}

void AppState::loadLoginItems()
{
    if (isLoadingLoginItems_)
        return;
    assign(isLoadingLoginItems_, true, Field::isLoadingLoginItems);
    assign(loginItemsError_, std::nullopt, Field::loginItemsError);
    Continuations::whenFinished(loginItemsService_->loadLoginItems(), this, [this](std::optional<QList<LoginItem>> items) {
        if (items)
            assign(loginItems_, std::move(*items), Field::loginItems);
        assign(isLoadingLoginItems_, false, Field::isLoadingLoginItems);
    });
}

void AppState::toggleLoginItem(const LoginItem& item)
{
    const QUuid id = item.id;
    Continuations::whenFinished(
        loginItemsService_->setEnabled(item, !item.isEnabled), this,
        [this, id](std::optional<LoginItemsService::ToggleResult> result) {
            if (!result)
                return;
            if (const auto* failure = std::get_if<LoginItemsService::Failure>(&*result)) {
                assign(loginItemsError_, failure->message, Field::loginItemsError);
                return;
            }
            const bool enabled = std::get<LoginItemsService::Toggled>(*result).enabled;
            QList<LoginItem> items = loginItems_;
            const auto entry = std::find_if(items.begin(), items.end(),
                                            [&](const LoginItem& candidate) { return candidate.id == id; });
            if (entry == items.end())
                return;
            entry->isEnabled = enabled;
            assign(loginItems_, std::move(items), Field::loginItems);
        });
}

void AppState::removeLoginItem(const LoginItem& item)
{
    const QUuid id = item.id;
    Continuations::whenFinished(
        loginItemsService_->remove(item), this, [this, id](std::optional<LoginItemsService::RemovalResult> result) {
            if (!result)
                return;
            if (const auto* failure = std::get_if<LoginItemsService::Failure>(&*result)) {
                assign(loginItemsError_, failure->message, Field::loginItemsError);
                return;
            }
            QList<LoginItem> items = loginItems_;
            items.removeIf([&](const LoginItem& candidate) { return candidate.id == id; });
            assign(loginItems_, std::move(items), Field::loginItems);
        });
}
