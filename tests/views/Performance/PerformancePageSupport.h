#pragma once

#include "platform/FileError.h"
#include "platform/FileOperations.h"
#include "platform/SystemRoot.h"
#include "services/SystemMonitor/SystemMonitor.h"
#include "support/FakeWorkspace.h"
#include "support/Fixture.h"
#include "support/TestEnvironment.h"
#include "views/Components/FakeConfirmer.h"
#include "views/Performance/PerformanceView.h"
#include "views/Performance/ProcessResourcesView.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

// A process table held in memory: every listing of it is one pass, and each
// process's CPU time grows by its own amount per pass, so from the second
// pass on every process has a steady share.
class MemoryProcessTable : public FileOperations {
public:
    struct Process {
        QByteArray comm;
        QString executable;  // empty: the link cannot be read
        quint64 ticksPerPass = 0;
        quint64 pages = 1;
        bool refused = false;
        // A new process under the same pid on every pass: never a share.
        bool restartsEveryPass = false;
    };

    static constexpr const char* folder = "/memory-proc";

    QMap<int, Process> processes;
    std::atomic<int> passes{0};

    std::optional<FileError> contentsOfDirectory(const QString& path, QStringList& names) override
    {
        names.clear();
        if (path != QLatin1String(folder))
            return FileOperations::contentsOfDirectory(path, names);
        ++passes;
        for (auto it = processes.constBegin(); it != processes.constEnd(); ++it)
            names.append(QString::number(it.key()));
        return std::nullopt;
    }

    std::optional<FileError> readFirstBytes(const QString& path, qsizetype maxBytes, QByteArray& data) override
    {
        const std::optional<int> pid = pidOf(path, QStringLiteral("/stat"));
        if (!pid)
            return FileOperations::readFirstBytes(path, maxBytes, data);
        const Process& process = processes.value(*pid);
        if (process.refused)
            return FileError::fromErrno(EACCES, FileError::Operation::read, path);
        data = QByteArray::number(*pid) + " (" + process.comm + ") S 1 1 1 0 -1 0 0 0 0 0 "
               + QByteArray::number(process.ticksPerPass * quint64(passes.load())) + " 0 0 0 20 0 1 0 "
               + QByteArray::number(process.restartsEveryPass ? 100 + passes.load() : 100) + " 1000 "
               + QByteArray::number(process.pages) + " 0\n";
        return std::nullopt;
    }

    std::optional<FileError> destinationOfSymbolicLink(const QString& path, QByteArray& destination) override
    {
        const std::optional<int> pid = pidOf(path, QStringLiteral("/exe"));
        if (!pid)
            return FileOperations::destinationOfSymbolicLink(path, destination);
        const Process& process = processes.value(*pid);
        if (process.executable.isEmpty())
            return FileError::fromErrno(ENOENT, FileError::Operation::read, path);
        destination = process.executable.toUtf8();
        return std::nullopt;
    }

    // A monitor over this table: a pass every `rest`, one second of the
    // sampler's clock per pass, one processor, 100 ticks a second.
    std::unique_ptr<ProcessResourceMonitor> monitor(std::chrono::milliseconds rest = 0ms)
    {
        auto clock = std::make_shared<std::atomic<quint64>>(0);
        return std::make_unique<ProcessResourceMonitor>(ProcessResourceMonitor::Options{
            .makeSampler =
                [this, clock] {
                    return std::make_unique<ProcessResourceSampler>(ProcessResourceSampler::Options{
                        .files = this,
                        .procFolder = QLatin1String(folder),
                        .monotonicNanoseconds = [this] { return quint64(passes.load()) * 1'000'000'000ULL; },
                        .processorsOnline = [] { return 1; },
                        .ticksPerSecond = 100,
                        .pageSize = 4096});
                },
            .rest = rest,
            .iconFile = [](const QString&) { return QString(); }});
    }

private:
    std::optional<int> pidOf(const QString& path, const QString& leaf) const
    {
        const QString prefix = QLatin1String(folder) + u'/';
        if (!path.startsWith(prefix) || !path.endsWith(leaf))
            return std::nullopt;
        bool ok = false;
        const int pid = path.mid(prefix.size(), path.size() - prefix.size() - leaf.size()).toInt(&ok);
        return ok ? std::optional<int>(pid) : std::nullopt;
    }
};

// A sampler that never samples by itself.
inline SystemMonitor& quietSampler()
{
    static SystemMonitor* monitor = new SystemMonitor(SystemMonitor::Options{.sampleAction = [] {}});
    return *monitor;
}

inline void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The fake tmutil of the pages: lists two Time Machine snapshots, a local
// one and a system-update one; holds its listing while "<root>/hold-listing"
// exists; records removals in "<root>/removed".
inline void writePageTmutil()
{
    const QString tool = SystemRoot::resolve(QStringLiteral("/usr/bin/tmutil"));
    const QByteArray root = SystemRoot::path().toUtf8();
    const QByteArray script = "R='" + root + "'\n"
                              "if [ \"$1\" = listlocalsnapshots ]; then\n"
                              "  while [ -e \"$R/hold-listing\" ]; do sleep 0.02; done\n"
                              "  echo 'Snapshots for disk /:'\n"
                              "  echo com.apple.TimeMachine.2024-06-01-080000.local\n"
                              "  echo com.apple.TimeMachine.2024-05-01-101500.local\n"
                              "  echo com.apple.os.update-6A2B1C\n"
                              "  echo com.example.backup.snapshot\n"
                              "  exit 0\n"
                              "fi\n"
                              "echo \"$2\" >> \"$R/removed\"\n";
    if (!QFile::exists(tool))
        Fixture::writeExecutable(tool, script);
}
