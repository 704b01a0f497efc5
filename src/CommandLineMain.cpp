#include "ProgramEntry.h"

#include "cli/CLI.h"

#include <QStringList>

int sorvane_command_line_main(int argc, char* argv[])
{
    // No application object: the command line needs no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return CLI::run(arguments);
}
