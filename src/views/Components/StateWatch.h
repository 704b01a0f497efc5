#pragma once

#include "viewmodels/AppState.h"

#include <QObject>

#include <functional>

// Calls `refresh` after the state object announced a change of one of the
// named fields, at most once per turn of the event loop: one action can change
// several fields, and the page redraws once for all of them. Lives as long as
// its parent (the page).
class StateWatch : public QObject {
    Q_OBJECT

public:
    StateWatch(AppState& state, QList<AppState::Field> fields, std::function<void()> refresh,
               QObject* parent);

    // Whether a refresh is waiting for the next turn.
    bool isPending() const { return pending_; }

private:
    QList<AppState::Field> fields_;
    std::function<void()> refresh_;
    bool pending_ = false;
};
