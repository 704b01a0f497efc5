/*
 * Forks a child that enters the folder, opens the paths and sends one byte through a pipe; the
 * constructor blocks on that byte, so the opening is over once it returns. The child does not
 * close the descriptors: they go when the destructor kills it.
 */
#include "support/HoldingProcess.h"

#include "support/Fixture.h"

#include <QFile>

#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

HoldingProcess::HoldingProcess(const QStringList& paths, const QString& workingFolder)
{
    // Encoded before the fork: the child only opens, reports and waits.
    std::vector<QByteArray> encoded;
    for (const QString& path : paths)
        encoded.push_back(QFile::encodeName(path));
    const QByteArray folder = QFile::encodeName(workingFolder.isEmpty() ? QStringLiteral("/") : workingFolder);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        char answer = ::chdir(folder.constData()) == 0 ? 'y' : 'n';
        for (const QByteArray& path : encoded) {
            // One failure does not stop the loop: the remaining paths are still opened, and the
            // child lives on.
            if (::open(path.constData(), O_RDONLY | O_NOCTTY) < 0)
                answer = 'n';
        }
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 'n';
    // If the child ends without writing, its end of the pipe closes and read returns 0, so ok_ is
    // false.
    ok_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

HoldingProcess::~HoldingProcess()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

void HoldingProcess::showIn(const QString& systemRoot) const
{
    const QString entry = QStringLiteral("/proc/") + QString::number(pid_);
    Fixture::makeDir(systemRoot + QStringLiteral("/proc"));
    Fixture::makeLink(entry, systemRoot + entry);
}
