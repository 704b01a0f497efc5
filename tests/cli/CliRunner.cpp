#include "CliRunner.h"

#include "cli/CLI.h"
#include "support/TestEnvironment.h"

#include <QProcess>

#include <gtest/gtest.h>

CliRun runCli(const QStringList& arguments)
{
    CliRun run;
    CLI::Output output{[&](const QByteArray& bytes) { run.out += bytes; },
                       [&](const QByteArray& bytes) {
                           run.err += bytes;
                           ++run.errWrites;
                       }};
    run.status = CLI::run(arguments, output);
    return run;
}

CliRun runProgram(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("HOME"), TestEnvironment::home());
    environment.insert(QStringLiteral("SORVANE_SYSTEM_ROOT"), TestEnvironment::systemRoot());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), TestEnvironment::configFolder());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(SORVANE_EXECUTABLE), arguments);
    CliRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the program did not finish: " << arguments.join(u' ').toStdString();
        return run;
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.status = process.exitCode();
    return run;
}
