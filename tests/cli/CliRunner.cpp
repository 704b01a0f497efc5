/*
 * Runs the command line for the tests, either by a direct call with capturing sinks or as a child
 * process with a controlled environment. Both ways fill a CliRun, so tests can check them alike,
 * but separate error writes are counted in the direct call alone.
 */
#include "CliRunner.h"

#include "cli/CLI.h"
#include "support/TestEnvironment.h"

#include <QProcess>

#include <sys/resource.h>

#include <gtest/gtest.h>

CliRun runCli(const QStringList& arguments)
{
    CliRun run;
    // The sinks hold a reference to run, so output must not be used after this function returns.
    CLI::Output output{[&](const QByteArray& bytes) { run.out += bytes; },
                       [&](const QByteArray& bytes) {
                           run.err += bytes;
                           ++run.errWrites;
                       }};
    run.status = CLI::run(arguments, output);
    return run;
}

CliRun runExecutable(const QString& executable, const QStringList& arguments,
                     const QMap<QString, QString>& environment)
{
    QProcess process;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.remove(QStringLiteral("DISPLAY"));
    childEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // An inherited platform choice could let the desktop start without a display.
    childEnvironment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    childEnvironment.insert(QStringLiteral("HOME"), TestEnvironment::home());
    childEnvironment.insert(QStringLiteral("SORVANE_SYSTEM_ROOT"), TestEnvironment::systemRoot());
    childEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), TestEnvironment::configFolder());
    // Added last, so that the caller's values replace the defaults above and can bring back a
    // removed DISPLAY.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        childEnvironment.insert(it.key(), it.value());
    process.setProcessEnvironment(childEnvironment);
    // Runs in the child before the program starts, so the limit does not touch the test process.
    process.setChildProcessModifier([] {
        const struct rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    });
    process.start(executable, arguments);
    CliRun run;
    // Also taken when the program cannot be started. The result then keeps its defaults, status -1
    // and no output.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the program did not finish: " << arguments.join(u' ').toStdString();
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.status = process.exitCode();
    return run;
}

CliRun runProgram(const QStringList& arguments)
{
    const CliRun run = runExecutable(QStringLiteral(SORVANE_EXECUTABLE), arguments);
    EXPECT_FALSE(run.crashed) << arguments.join(u' ').toStdString();
    return run;
}
