/*
 * Carries requests to list, switch and remove login items to a source and writes the answers into
 * this object's fields. Work goes through Continuations::whenFinished, and each assignment through
 * publish with the field it belongs to. An answer may be absent. A toggle or removal answer is
 * otherwise a failure, whose message becomes the error, or a success, which edits a copy of the
 * current list and publishes it.
 */
#include "viewmodels/LoginItems/LoginItemsState.h"

#include "platform/Continuations.h"
#include "services/LoginItemsService/LoginItemsService.h"
#include "services/LoginItemsService/LoginItemsSource.h"
#include "viewmodels/Publish.h"

#include <algorithm>

LoginItemsState::LoginItemsState(std::unique_ptr<LoginItemsSource> source, Logger& logger, QObject* parent)
    : QObject(parent),
      source_(source ? std::move(source)
                     : std::make_unique<LoginItemsServiceSource>(
                           std::make_unique<LoginItemsService>(LoginItemsService::Options{.logger = &logger})))
{
}

LoginItemsState::~LoginItemsState()
{
    // The service goes first: its running work may still answer here.
    source_.reset();
}

void LoginItemsState::setLoginItemsError(std::optional<QString> value)
{
    publish(this, error_, std::move(value), Field::loginItemsError);
}

void LoginItemsState::loadLoginItems()
{
    // The flag rises before the source is asked and falls only in the answer, so a call in between
    // is dropped.
    if (isLoading_)
        return;
    publish(this, isLoading_, true, Field::isLoadingLoginItems);
    publish(this, error_, std::optional<QString>(), Field::loginItemsError);
    Continuations::whenFinished(source_->loadLoginItems(), this, [this](std::optional<QList<LoginItem>> items) {
        if (items)
            publish(this, items_, std::move(*items), Field::loginItems);
        // Outside the condition, so that an absent answer also lets the next listing start. When
        // items did arrive, they are in place before loading ends.
        publish(this, isLoading_, false, Field::isLoadingLoginItems);
    });
}

void LoginItemsState::toggleLoginItem(const LoginItem& item)
{
    // The id is captured by value because `item` may refer into items_, which can be replaced
    // before the answer comes.
    const QUuid id = item.id;
    Continuations::whenFinished(
        source_->setEnabled(item, !item.isEnabled), this,
        [this, id](std::optional<LoginItemsService::ToggleResult> result) {
            if (!result)
                return;
            if (const auto* failure = std::get_if<LoginItemsService::Failure>(&*result)) {
                publish(this, error_, std::optional<QString>(failure->message), Field::loginItemsError);
                return;
            }
            const bool enabled = std::get<LoginItemsService::Toggled>(*result).enabled;
            // Copied when the answer arrives, not when the toggle was asked, so changes applied in
            // between are kept.
            QList<LoginItem> items = items_;
            const auto entry = std::find_if(items.begin(), items.end(),
                                            [&](const LoginItem& candidate) { return candidate.id == id; });
            if (entry == items.end())
                return;
            entry->isEnabled = enabled;
            publish(this, items_, std::move(items), Field::loginItems);
        });
}

void LoginItemsState::removeLoginItem(const LoginItem& item)
{
    const QUuid id = item.id;
    Continuations::whenFinished(
        source_->remove(item), this, [this, id](std::optional<LoginItemsService::RemovalResult> result) {
            if (!result)
                return;
            if (const auto* failure = std::get_if<LoginItemsService::Failure>(&*result)) {
                publish(this, error_, std::optional<QString>(failure->message), Field::loginItemsError);
                return;
            }
            QList<LoginItem> items = items_;
            items.removeIf([&](const LoginItem& candidate) { return candidate.id == id; });
            publish(this, items_, std::move(items), Field::loginItems);
        });
}
