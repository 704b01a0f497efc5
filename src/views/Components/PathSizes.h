#pragma once

#include "platform/CancelToken.h"

#include <QFuture>
#include <QHash>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace PathSizes {

// Measures one path; nothing when it cannot be measured.
using SizeOf = std::function<std::optional<qint64>(const QString&, const CancelToken&)>;

// The sizes of `paths` (0 for a path that cannot be measured), measured on
// the pool; stops between paths once `cancel` is set.
inline QFuture<QHash<QString, qint64>> measure(QStringList paths, SizeOf sizeOf,
                                               std::shared_ptr<std::atomic<bool>> cancel)
{
    return QtConcurrent::run([paths = std::move(paths), sizeOf = std::move(sizeOf), cancel = std::move(cancel)] {
        const CancelToken token([cancel] { return cancel->load(); });
        QHash<QString, qint64> sizes;
        for (const QString& path : paths) {
            if (token.isCancelled())
                break;
            sizes.insert(path, sizeOf(path, token).value_or(0));
        }
        return sizes;
    });
}

}  // namespace PathSizes
