#pragma once

#include <QFuture>

// Whether the program may read the protected places of the user and the
// system ("Full Disk Access"). Asked afresh on every call, never cached; the
// answer is worked out off the GUI thread.
class FullDiskAccessProbe {
public:
    virtual ~FullDiskAccessProbe() = default;

    virtual QFuture<bool> hasFullDiskAccess() = 0;
};
