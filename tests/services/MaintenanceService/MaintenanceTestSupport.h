/*
 * Support code for tests that run one maintenance task and look at what it did. options() points
 * the service at a recording runner in place of the administrator prompt and at tools below
 * SystemRoot, where fakeTool() puts shell scripts that log their calls. A test first writes its
 * fake tools and sets `runner.answer`, then calls run(), and afterwards reads runs() or
 * recordedCalls().
 */
#pragma once

#include "services/MaintenanceService/MaintenanceService.h"

#include "platform/AdministratorScriptRunner.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <QMutex>

#include <chrono>
#include <ostream>

#include <gtest/gtest.h>

inline void PrintTo(const MaintenanceResult& result, std::ostream* out)
{
    *out << (result.success ? "success " : "failure ") << '"' << result.output.toStdString() << '"';
}

// Stands in for the administrator prompt: records each program with its
// arguments and answers as told, without running anything.
class ScriptedAdministratorRunner : public AdministratorScriptRunner {
public:
    Outcome runProgram(const QString& program, const QStringList& arguments, const QByteArray&,
                       const CancelToken&) override
    {
        // The lock guards the list of runs. `answer` is a public field that tests set without it,
        // so set it before the run starts.
        QMutexLocker lock(&mutex_);
        runs_.append(QStringList{program} + arguments);
        return answer;
    }
    // Each run as the program followed by its arguments.
    QList<QStringList> runs() const
    {
        QMutexLocker lock(&mutex_);
        return runs_;
    }

    Outcome answer;

private:
    mutable QMutex mutex_;
    QList<QStringList> runs_;
};

inline MaintenanceTask taskWithID(const QString& id, bool needsAdmin = false)
{
    MaintenanceTask task;
    task.id = id;
    task.needsAdmin = needsAdmin;
    return task;
}

class MaintenanceServiceTest : public FixtureTest {
protected:
    MaintenanceService::Options options()
    {
        // The short grace periods keep a test quick when its tool does not stop when asked.
        return {.administratorRunner = &runner,
                .administratorToolRoot = SystemRoot::path(),
                .grace = {.killAfter = std::chrono::milliseconds(200),
                           .giveUpAfter = std::chrono::milliseconds(400)}};
    }
    static QString tool(const QString& macPath) { return SystemRoot::resolve(macPath); }
    // A fake tool that appends its arguments to a line of `calls` and then runs `body`.
    void fakeTool(const QString& macPath, const QByteArray& body = {})
    {
        // The log holds the unresolved `macPath`, so expectations do not depend on the scratch
        // folder. `$*` joins the arguments with spaces, so "a b" and "a" "b" look alike in it.
        Fixture::writeExecutable(tool(macPath), QStringLiteral("echo \"%1 $*\" >> '%2'\n")
                                                        .arg(macPath, calls())
                                                        .toUtf8() +
                                                    body);
    }
    QString calls() const { return scratch() + QStringLiteral("/calls"); }
    QString recordedCalls() const { return QString::fromUtf8(Fixture::readFile(calls())); }

    MaintenanceResult run(const QString& id, bool needsAdmin = false)
    {
        MaintenanceService service(options());
        // result() is taken while the local service still exists.
        return service.run(taskWithID(id, needsAdmin)).result();
    }

    ScriptedAdministratorRunner runner;
};

