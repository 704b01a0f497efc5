/*
 * Writes a script in place of the login shell that sets PATH, then hands its second argument, the
 * command after -lc, to /bin/sh.
 */
#include "support/FakeLoginShell.h"

#include "logic/utilities/LoginShellTools.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <QFile>

FakeLoginShell::FakeLoginShell(const QString& folder)
    : path_(SystemRoot::resolve(LoginShellTools::loginShell()))
{
    // Called as "<shell> -lc <command>".
    Fixture::writeExecutable(path_, "PATH='" + QFile::encodeName(folder) + "'\nexport PATH\nexec /bin/sh -c \"$2\"\n");
}

FakeLoginShell::~FakeLoginShell()
{
    QFile::remove(path_);
}
