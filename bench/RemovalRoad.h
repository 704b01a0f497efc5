#pragma once

// What the drivers that run a removal through the state object share: an
// administrator runner whose prompt is always dismissed (so none opens and
// nothing runs as root) and a wait on the state object's changes.

#include "platform/AdministratorScriptRunner.h"
#include "viewmodels/AppState.h"

#include <QEventLoop>
#include <QObject>

#include <functional>

namespace RemovalRoad {

// Every administrator prompt is dismissed.
class DismissingRunner : public AdministratorScriptRunner {
public:
    Outcome runProgram(const QString&, const QStringList&, const QByteArray&, const CancelToken&) override
    {
        return {Error{userCancelledNumber, QStringLiteral("User cancelled.")}, QString()};
    }
};

// Runs the event loop until `done` holds, looking after every change.
inline void waitUntil(AppState& state, const std::function<bool()>& done)
{
    if (done())
        return;
    QEventLoop loop;
    QObject::connect(&state, &AppState::changed, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
}

}  // namespace RemovalRoad
