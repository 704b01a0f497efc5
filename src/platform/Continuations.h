#pragma once

#include "platform/ThreadSanitizerHints.h"

#include <QAbstractEventDispatcher>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <tuple>

namespace Continuations {

// Calls `handler` on the thread of `context` once `future` is done: with its
// result, or with nothing when the future was cancelled, so that work waiting
// for it never hangs. Nothing is called once `context` is gone. A future that
// is already done calls `handler` at once when this runs on the context's
// thread.
//
// `context` may be destroyed before the future finishes, so it is never handed
// to Qt's continuations (which require it alive then). The outcome is posted
// to the event dispatcher of the context's thread, which outlives it, and the
// context is looked at only there, on its own thread.
template <typename T, typename Handler>
void whenFinished(QFuture<T> future, QObject* context, Handler handler)
{
    QPointer<QObject> guard(context);
    QObject* dispatcher = QAbstractEventDispatcher::instance(context->thread());
    QPointer<QObject> relay(dispatcher ? dispatcher : context);
    auto shared = std::make_shared<Handler>(std::move(handler));
    auto deliver = [guard, relay, shared](std::optional<T> outcome) {
        QObject* target = relay.data();
        if (!target)
            return;
        // One value, so that the hand-off is built after everything it hands over.
        struct Delivery {
            QPointer<QObject> guard;
            std::shared_ptr<Handler> shared;
            std::optional<T> outcome;
            ThreadSanitizerHints::Handoff handoff;
        };
        QMetaObject::invokeMethod(target, [delivery = Delivery{guard, shared, std::move(outcome),
                                                               ThreadSanitizerHints::Handoff()}]() mutable {
            delivery.handoff.received();
            if (delivery.guard)
                (*delivery.shared)(std::move(delivery.outcome));
        });
    };
    future.then(QtFuture::Launch::Sync, [deliver](T value) { deliver(std::optional<T>(std::move(value))); })
        .onCanceled([deliver] { deliver(std::optional<T>()); });
}

// A function for work on any thread, also after `context` is gone (work that
// its owner does not wait for): every call posts `handler` with the call's
// arguments to the event dispatcher of the context's thread, and `handler`
// runs there only while the context still lives.
template <typename Handler>
auto onThreadOf(QObject* context, Handler handler)
{
    QPointer<QObject> guard(context);
    QObject* dispatcher = QAbstractEventDispatcher::instance(context->thread());
    QPointer<QObject> relay(dispatcher ? dispatcher : context);
    auto shared = std::make_shared<Handler>(std::move(handler));
    return [guard, relay, shared](auto... arguments) {
        QObject* target = relay.data();
        if (!target)
            return;
        // One value, so that the hand-off is built after everything it hands over.
        struct Delivery {
            QPointer<QObject> guard;
            std::shared_ptr<Handler> shared;
            std::tuple<decltype(arguments)...> values;
            ThreadSanitizerHints::Handoff handoff;
        };
        QMetaObject::invokeMethod(target, [delivery = Delivery{guard, shared, {arguments...},
                                                               ThreadSanitizerHints::Handoff()}] {
            delivery.handoff.received();
            if (delivery.guard)
                std::apply(*delivery.shared, delivery.values);
        });
    };
}

}  // namespace Continuations
