/*
 * Puts the manager's blocking probe on a separate executor and hands back a future; the job goes
 * through a reference to the manager, which must outlive this object.
 */
#include "services/FullDiskAccessProbe/FullDiskAccessProbe.h"

#include "services/FullDiskAccessManager/FullDiskAccessManager.h"

FullDiskAccessManagerProbe::FullDiskAccessManagerProbe(FullDiskAccessManager& manager)
    : manager_(manager), executor_(QStringLiteral("FullDiskAccessProbe"))
{
}

FullDiskAccessManagerProbe::~FullDiskAccessManagerProbe() = default;

QFuture<bool> FullDiskAccessManagerProbe::hasFullDiskAccess()
{
    return executor_.run([this](const CancelToken&) { return manager_.hasFullDiskAccess(); });
}
