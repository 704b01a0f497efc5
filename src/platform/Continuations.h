#pragma once

#include <QFuture>
#include <QObject>

#include <memory>
#include <optional>

namespace Continuations {

// Calls `handler` on the thread of `context` once `future` is done: with its
// result, or with nothing when the future was cancelled, so that work waiting
// for it never hangs. Nothing is called once `context` is gone. A future that
// is already done calls `handler` at once when this runs on the context's
// thread.
template <typename T, typename Handler>
void whenFinished(QFuture<T> future, QObject* context, Handler handler)
{
    auto shared = std::make_shared<Handler>(std::move(handler));
    future.then(context, [shared](T value) { (*shared)(std::optional<T>(std::move(value))); })
        .onCanceled(context, [shared] { (*shared)(std::optional<T>()); });
}

}  // namespace Continuations
