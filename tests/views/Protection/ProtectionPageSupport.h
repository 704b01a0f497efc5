/*
 * Provides a scripted protection audit and a way to wait for the page to reach a phase.
 * SampleAudit hands its closures shared pointers to its flag and counters, so a test can hold the
 * checks, release them and count them while the page owns the audit, and can still read the counts
 * once the page is gone. The values are atomic because the checks block in a loop while the test's
 * own thread goes on handling events.
 */
#pragma once

#include "services/ProtectionAudit/ProtectionAudit.h"
#include "support/FakeWorkspace.h"
#include "views/Protection/ProtectionView.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

// Tool answers for one check each: a result the audit parses.
inline ProtectionCommandResult toolAnswer(const char* output, qint32 exitCode = 0)
{
    ProtectionCommandResult result;
    result.exitCode = exitCode;
    result.standardOutput = QString::fromUtf8(output);
    return result;
}

// One status of each kind: Gatekeeper on, FileVault off, the firewall
// unknown, SIP on; XProtect installed with both versions.
struct SampleAudit {
    // Checks hold here, once started, until released or stopped.
    std::shared_ptr<std::atomic<bool>> hold = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> stopped = std::make_shared<std::atomic<int>>(0);
    // The first read gives 4 March 2025 and the second 5 March, so the dates stay predictable only
    // with one read per run.
    std::shared_ptr<std::atomic<int>> clockReads = std::make_shared<std::atomic<int>>(0);
    // Setting this to nullopt before make() turns the XProtect finding into an unknown one without
    // a version.
    std::optional<QString> xProtectVersion = QStringLiteral("engine 151, definitions 5297");

    ProtectionAudit make() const
    {
        return ProtectionAudit(
            [hold = hold, calls = calls, stopped = stopped](ProtectionCommand command, const CancelToken& cancel) {
                // Counted before the hold, so a test can wait until all four commands have arrived
                // and are blocked.
                ++*calls;
                while (*hold && !cancel.isCancelled())
                    QThread::msleep(2);
                // Cancellation is looked at after the loop as well, so a cancelled check counts as
                // stopped even if the hold was released.
                if (cancel.isCancelled()) {
                    ++*stopped;
                    ProtectionCommandResult result;
                    result.cancelled = true;
                    return result;
                }
                switch (command) {
                case ProtectionCommand::gatekeeper:
                    return toolAnswer("assessments enabled");
                case ProtectionCommand::fileVault:
                    return toolAnswer("FileVault is Off.");
                case ProtectionCommand::firewall:
                    // A state the audit does not recognize, which yields the unknown status.
                    return toolAnswer("Firewall: State = 7");
                case ProtectionCommand::systemIntegrityProtection:
                    return toolAnswer("System Integrity Protection status: enabled.");
                }
                return toolAnswer("");
            },
            [version = xProtectVersion] {
                return version ? ProtectionFinding{ProtectionCheck::xProtect, ProtectionStatus::enabled,
                                                   QStringLiteral("Apple's built-in malware protection is installed. "
                                                                  "Update recency is managed by macOS."),
                                                   version}
                               : ProtectionFinding{ProtectionCheck::xProtect, ProtectionStatus::unknown,
                                                   QStringLiteral("Sorvane could not confirm the local XProtect "
                                                                  "installation."),
                                                   std::nullopt};
            },
            [reads = clockReads] {
                // Each run a day later.
                return QDateTime(QDate(2025, 3, 4), QTime(10, 5), Qt::UTC).addDays(++*reads - 1);
            });
    }
};

inline bool waitForPhase(const ProtectionView& page, ProtectionView::Phase phase)
{
    // Handles events while waiting, which lets the audit's result reach the page. Gives false
    // after 20 seconds, so tests should assert on it.
    return QTest::qWaitFor([&] { return page.phase() == phase; }, 20000);
}
