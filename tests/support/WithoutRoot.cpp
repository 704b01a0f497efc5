/*
 * Calls the function directly or in a forked child, whose text counts only if it exits with 0.
 */
#include "support/WithoutRoot.h"

#include <sys/wait.h>
#include <unistd.h>

QByteArray figuresWithoutRoot(const std::function<QByteArray()>& figures)
{
    if (::geteuid() != 0)
        return figures();
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const QByteArray text = figures();
        const ssize_t written = ::write(channel[1], text.constData(), size_t(text.size()));
        ::_exit(written == text.size() ? 0 : 4);
    }
    ::close(channel[1]);
    QByteArray seen;
    char buffer[4096];
    ssize_t n;
    // Reading comes before waitpid, since a child with more text than the pipe holds would block
    // in write.
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0)
        seen.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seen : QByteArray("child failed");
}
