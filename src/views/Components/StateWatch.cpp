/*
 * Gathers change signals into one queued refresh: the first sets a flag, and further ones are
 * ignored until it runs.
 */
#include "views/Components/StateWatch.h"

#include <QMetaObject>

StateWatch::StateWatch(AppState& state, QList<AppState::Field> fields, std::function<void()> refresh,
                       QObject* parent)
    : QObject(parent), fields_(std::move(fields)), refresh_(std::move(refresh))
{
    connect(&state, &AppState::changed, this, [this](AppState::Field field) {
        if (pending_ || !fields_.contains(field))
            return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the call, so a change made during the refresh queues another.
                pending_ = false;
                refresh_();
            },
            Qt::QueuedConnection);
    });
}
