#pragma once

#include "services/DuplicateFinder/DuplicateFinder.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <mutex>
#include <vector>

// What one scan handed back: its outcome and every progress report, in order.
struct ScanRun {
    DuplicateFinder::ScanOutcome outcome;
    std::vector<DuplicateScanProgress> reports;

    const DuplicateScanResult& result() const { return std::get<DuplicateScanResult>(outcome); }
    bool succeeded() const { return std::holds_alternative<DuplicateScanResult>(outcome); }
};

using ProgressHook = std::function<void(const DuplicateScanProgress&)>;

// Scans `folder` with a finder of `hashThreads` threads; `hook` runs inside
// the progress callback, on the finder's thread, before the scan goes on.
ScanRun runScan(const QString& folder, int hashThreads = 1, const ProgressHook& hook = {},
                std::stop_token stop = {});

// Sets the modification time of the entry itself.
void setModified(const QString& path, const QDateTime& when);
QDateTime utc(int year, int month = 1, int day = 1);
// SHA-256 of `content`, lowercase hexadecimal.
QString sha256Of(const QByteArray& content);
