#pragma once

#include <QString>

// The error of work that stopped because its caller cancelled it.
struct CancellationError {
    QString description() const;

    friend bool operator==(const CancellationError&, const CancellationError&) = default;
};
