#include "ProgramEntry.h"

#include "cli/CLI.h"

#include <QStringList>

#include <cstdlib>

int sorvane_command_line_main(int argc, char* argv[])
{
    // No application object: the command line needs no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const int status = CLI::run(arguments);
    // The command's output went out through write(2), and the log and the
    // preferences are written as they change: nothing is left to flush. The
    // process ends here, without the libraries' teardown, which would only
    // run more of their code and bring more of their pages into memory.
    std::_Exit(status);
}
