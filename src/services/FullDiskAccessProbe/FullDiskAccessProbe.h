#pragma once

#include "platform/SerialExecutor.h"

#include <QFuture>

class FullDiskAccessManager;

// Whether the program may read the protected places of the user and the
// system ("Full Disk Access"). Asked afresh on every call, never cached; the
// answer is worked out off the GUI thread.
class FullDiskAccessProbe {
public:
    virtual ~FullDiskAccessProbe() = default;

    virtual QFuture<bool> hasFullDiskAccess() = 0;
};

// The probe of the program: FullDiskAccessManager's, run on an executor of
// its own, one probe after the other.
class FullDiskAccessManagerProbe : public FullDiskAccessProbe {
public:
    explicit FullDiskAccessManagerProbe(FullDiskAccessManager& manager);
    ~FullDiskAccessManagerProbe() override;

    QFuture<bool> hasFullDiskAccess() override;

private:
    FullDiskAccessManager& manager_;
    // Last: destroyed first, so a probe still running ends while the rest lives.
    SerialExecutor executor_;
};
