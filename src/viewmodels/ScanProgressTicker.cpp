/*
 * Stores the path before emitting, so slots calling path() read the new one.
 */
#include "viewmodels/ScanProgressTicker.h"

void ScanProgressTicker::setPath(const QString& path)
{
    path_ = path;
    Q_EMIT pathChanged(path_);
}
