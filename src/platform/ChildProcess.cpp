#include "platform/ChildProcess.h"

#include "platform/SystemRoot.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

QString ProcessLaunchError::description() const
{
    return QString::fromStdString(std::generic_category().message(code));
}

namespace ChildProcess {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t chunkSize = 64 * 1024;
// How often the loop looks for the child's end when the kernel offers no
// process descriptor to wait on.
constexpr milliseconds exitPollInterval{5};

// A close-on-exec pipe whose ends both lie above the standard descriptors, so
// that the child's dup2 calls onto 0, 1 and 2 can never overwrite one of them
// (which happens when the program runs with a standard descriptor closed).
bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    int error = 0;
    for (int& end : ends) {
        if (end <= STDERR_FILENO) {
            const int moved = ::fcntl(end, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            if (moved < 0)
                error = errno;
            ::close(end);
            end = moved;
        }
    }
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
    errno = error;
    return readEnd.isOpen() && writeEnd.isOpen();
}

void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The argument vectors of posix_spawn, kept alive by their owner.
class CStrings {
public:
    void append(QByteArray text)
    {
        storage_.push_back(std::move(text));
    }
    bool holdsNul() const
    {
        return std::any_of(storage_.begin(), storage_.end(),
                           [](const QByteArray& s) { return s.contains('\0'); });
    }
    std::vector<char*> pointers()
    {
        std::vector<char*> result;
        result.reserve(storage_.size() + 1);
        for (QByteArray& s : storage_)
            result.push_back(s.data());
        result.push_back(nullptr);
        return result;
    }

private:
    std::vector<QByteArray> storage_;
};

// Blocks SIGPIPE on this thread while the loop writes to the child's input,
// so that a child that closed it yields EPIPE instead of ending the program.
// A SIGPIPE raised meanwhile is taken off the thread before the mask goes
// back, unless one was already pending.
class SigpipeBlock {
public:
    SigpipeBlock()
    {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeBlock()
    {
        if (!wasPending_) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec none{};
                while (::sigtimedwait(&pipeOnly_, nullptr, &none) < 0 && errno == EINTR) {
                }
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipeOnly_;
    sigset_t previous_;
    bool wasPending_ = false;
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// One output stream of the child.
struct OutputStream {
    UniqueFd fd;
    QByteArray* storage = nullptr;
    bool* overflowed = nullptr;
};

class Supervisor {
public:
    Supervisor(const Request& request, Result& result) : request_(request), result_(result) {}

    void run();

private:
    bool launch();
    void loop();
    void reap();

    void refreshExit();
    void beginTermination(Clock::time_point now);
    void signalGroup(int signal) const;
    void readFrom(OutputStream& stream);
    void store(OutputStream& stream, const char* data, qsizetype size);
    void keepLast(OutputStream& stream) const;
    void writeInput();
    int pollTimeout(Clock::time_point now) const;

    const Request& request_;
    Result& result_;

    pid_t pid_ = -1;
    UniqueFd pidfd_;
    OutputStream out_;
    OutputStream err_;
    UniqueFd input_;
    qsizetype inputOffset_ = 0;

    bool exited_ = false;        // the child has ended (not yet reaped)
    bool reapedElsewhere_ = false;
    Clock::time_point launchedAt_;
    std::optional<Clock::time_point> exitedAt_;  // when the loop first saw the end
    std::optional<Clock::time_point> terminationStart_;
    bool killSent_ = false;
};

void Supervisor::run()
{
    if (request_.cancel.isCancelled()) {
        result_.cancelled = true;
        return;
    }
    if (!launch())
        return;
    result_.launched = true;
    {
        std::optional<SigpipeBlock> sigpipe;
        if (input_.isOpen())
            sigpipe.emplace();
        loop();
        input_.reset();
    }
    out_.fd.reset();
    err_.fd.reset();
    if (request_.outputLimit && request_.overflow == Overflow::keepsLast) {
        keepLast(out_);
        keepLast(err_);
    }
    reap();
}

bool Supervisor::launch()
{
    CStrings argv;
    argv.append(QFile::encodeName(request_.executable));
    for (const QString& argument : request_.arguments)
        argv.append(argument.toUtf8());
    CStrings envp;
    for (const QByteArray& entry : request_.environment)
        envp.append(entry);
    const QByteArray workingDirectory = QFile::encodeName(request_.workingDirectory);
    if (request_.executable.isEmpty() || argv.holdsNul() || envp.holdsNul() || workingDirectory.contains('\0')) {
        result_.launchError = EINVAL;
        return false;
    }

    UniqueFd inputRead;
    UniqueFd outputWrite;
    UniqueFd errorWrite;
    if ((request_.input && !makePipe(inputRead, input_)) || !makePipe(out_.fd, outputWrite)
        || !makePipe(err_.fd, errorWrite)) {
        result_.launchError = errno ? errno : EMFILE;
        return false;
    }
    out_.storage = &result_.standardOutput;
    out_.overflowed = &result_.standardOutputOverflowed;
    err_.storage = &result_.standardError;
    err_.overflowed = &result_.standardErrorOverflowed;

    // Every step is checked: a child without its redirections would write
    // into the program's own streams.
    SpawnSetup setup;
    int error = 0;
    const auto step = [&error](int result) {
        if (error == 0)
            error = result;
    };
    if (inputRead.isOpen())
        step(posix_spawn_file_actions_adddup2(&setup.actions, inputRead.get(), STDIN_FILENO));
    step(posix_spawn_file_actions_adddup2(&setup.actions, outputWrite.get(), STDOUT_FILENO));
    step(posix_spawn_file_actions_adddup2(&setup.actions, errorWrite.get(), STDERR_FILENO));
    step(posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1));
    if (!workingDirectory.isEmpty())
        step(posix_spawn_file_actions_addchdir_np(&setup.actions, workingDirectory.constData()));

    // Own process group; no blocked signals and default dispositions, whatever
    // the launching thread had.
    step(posix_spawnattr_setflags(&setup.attributes,
                                  POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    step(posix_spawnattr_setpgroup(&setup.attributes, 0));
    sigset_t signals;
    sigemptyset(&signals);
    step(posix_spawnattr_setsigmask(&setup.attributes, &signals));
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    step(posix_spawnattr_setsigdefault(&setup.attributes, &signals));

    std::vector<char*> argvPointers = argv.pointers();
    std::vector<char*> envPointers = envp.pointers();
    if (error == 0)
        error = ::posix_spawn(&pid_, argvPointers[0], &setup.actions, &setup.attributes, argvPointers.data(),
                              envPointers.data());
    if (error != 0) {
        result_.launchError = error;
        input_.reset();
        out_.fd.reset();
        err_.fd.reset();
        return false;
    }
    launchedAt_ = Clock::now();

    // The child's ends belong to the child alone; once it and its helpers
    // have closed them, the read ends see end of file.
    inputRead.reset();
    outputWrite.reset();
    errorWrite.reset();
    setNonBlocking(out_.fd.get());
    setNonBlocking(err_.fd.get());
    if (input_.isOpen()) {
        setNonBlocking(input_.get());
        if (request_.input->isEmpty())
            input_.reset();
    }
    // A descriptor that polls readable once the child ends (close-on-exec);
    // -1 where the kernel has none, and the loop then looks more often.
    pidfd_.reset(int(::syscall(SYS_pidfd_open, pid_, 0)));
    return true;
}

void Supervisor::loop()
{
    for (;;) {
        refreshExit();
        if (exited_)
            input_.reset();
        if (exited_ && !out_.fd.isOpen() && !err_.fd.isOpen())
            return;

        const Clock::time_point now = Clock::now();
        if (exited_ && !exitedAt_)
            exitedAt_ = now;
        // The child has ended and only something it left behind holds an
        // output: read a little longer, then leave it be.
        const bool afterExit = exited_ && request_.outputAfterExit.has_value();
        if (afterExit && now - *exitedAt_ >= *request_.outputAfterExit) {
            result_.abandoned = true;
            return;
        }
        if (!result_.cancelled && request_.cancel.isCancelled()) {
            result_.cancelled = true;
            beginTermination(now);
        }
        if (!afterExit && !result_.timedOut && request_.timeout && now - launchedAt_ >= *request_.timeout) {
            result_.timedOut = true;
            beginTermination(now);
        }
        if (terminationStart_) {
            if (!killSent_ && now - *terminationStart_ >= request_.grace.killAfter) {
                killSent_ = true;
                signalGroup(SIGKILL);
            }
            if (now - *terminationStart_ >= request_.grace.giveUpAfter) {
                result_.abandoned = out_.fd.isOpen() || err_.fd.isOpen();
                return;
            }
        }

        pollfd fds[4];
        nfds_t count = 0;
        int outIndex = -1;
        int errIndex = -1;
        int inIndex = -1;
        if (out_.fd.isOpen()) {
            outIndex = int(count);
            fds[count++] = {out_.fd.get(), POLLIN, 0};
        }
        if (err_.fd.isOpen()) {
            errIndex = int(count);
            fds[count++] = {err_.fd.get(), POLLIN, 0};
        }
        if (input_.isOpen()) {
            inIndex = int(count);
            fds[count++] = {input_.get(), POLLOUT, 0};
        }
        // A process descriptor becomes readable when the child ends; it is left
        // out afterwards, since it stays readable.
        if (!exited_ && pidfd_.isOpen())
            fds[count++] = {pidfd_.get(), POLLIN, 0};

        const int ready = ::poll(fds, count, pollTimeout(now));
        if (ready < 0 && errno != EINTR)
            ::usleep(1000);  // out of kernel memory: look again shortly, without spinning
        if (ready <= 0)
            continue;
        if (outIndex >= 0 && fds[outIndex].revents != 0)
            readFrom(out_);
        if (errIndex >= 0 && fds[errIndex].revents != 0)
            readFrom(err_);
        if (inIndex >= 0 && fds[inIndex].revents != 0) {
            if (fds[inIndex].revents & (POLLERR | POLLHUP | POLLNVAL))
                input_.reset();  // the child closed its input
            else
                writeInput();
        }
    }
}

// Notices the child's end without reaping it: until `reap`, the child's
// process identifier (also the identifier of its group) stays reserved, so
// signals to the group can never reach an unrelated process.
void Supervisor::refreshExit()
{
    if (exited_)
        return;
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
        exited_ = info.si_pid == pid_;
    } else if (errno == ECHILD) {
        // Reaped by someone else (SIGCHLD ignored process-wide): its status is lost.
        exited_ = true;
        reapedElsewhere_ = true;
    }
}

void Supervisor::beginTermination(Clock::time_point now)
{
    if (terminationStart_)
        return;
    terminationStart_ = now;
    signalGroup(SIGTERM);
}

void Supervisor::signalGroup(int signal) const
{
    if (reapedElsewhere_)
        return;
    ::kill(-pid_, signal);
    // The child itself too, in case it left its group.
    ::kill(pid_, signal);
}

void Supervisor::readFrom(OutputStream& stream)
{
    char buffer[chunkSize];
    const ssize_t n = ::read(stream.fd.get(), buffer, sizeof buffer);
    if (n > 0) {
        store(stream, buffer, qsizetype(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        stream.fd.reset();
    }
}

void Supervisor::store(OutputStream& stream, const char* data, qsizetype size)
{
    if (!request_.outputLimit) {
        stream.storage->append(data, size);
        return;
    }
    if (request_.overflow == Overflow::keepsLast) {
        // The front is cut only once twice the cap is held, so each byte is
        // moved a bounded number of times; `keepLast` trims the rest at the end.
        const qsizetype limit = *request_.outputLimit;
        stream.storage->append(data, size);
        if (stream.storage->size() > limit)
            *stream.overflowed = true;
        if (stream.storage->size() > 2 * limit)
            keepLast(stream);
        return;
    }
    const qsizetype remaining = *request_.outputLimit - stream.storage->size();
    if (remaining > 0)
        stream.storage->append(data, std::min(remaining, size));
    if (size > remaining && !*stream.overflowed) {
        *stream.overflowed = true;
        if (request_.overflow == Overflow::terminates && !result_.outputLimitExceeded) {
            result_.outputLimitExceeded = true;
            beginTermination(Clock::now());
        }
    }
}

void Supervisor::keepLast(OutputStream& stream) const
{
    const qsizetype excess = stream.storage->size() - *request_.outputLimit;
    if (excess > 0)
        stream.storage->remove(0, excess);
}

void Supervisor::writeInput()
{
    const QByteArray& input = *request_.input;
    const size_t length = std::min<size_t>(chunkSize, size_t(input.size() - inputOffset_));
    const ssize_t n = ::write(input_.get(), input.constData() + inputOffset_, length);
    if (n > 0) {
        inputOffset_ += n;
        if (inputOffset_ == input.size())
            input_.reset();  // end of file for the child
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        input_.reset();  // EPIPE: the child closed its input; the rest is dropped
    }
}

int Supervisor::pollTimeout(Clock::time_point now) const
{
    Clock::duration wait = cancelPollInterval;
    if (!exited_ && !pidfd_.isOpen())
        wait = exitPollInterval;
    if (request_.timeout && !result_.timedOut)
        wait = std::min(wait, *request_.timeout - (now - launchedAt_));
    if (exitedAt_ && request_.outputAfterExit)
        wait = std::min(wait, *request_.outputAfterExit - (now - *exitedAt_));
    if (terminationStart_) {
        if (!killSent_)
            wait = std::min(wait, request_.grace.killAfter - (now - *terminationStart_));
        wait = std::min(wait, request_.grace.giveUpAfter - (now - *terminationStart_));
    }
    // Rounded up, so that the loop does not spin just short of a deadline.
    const auto ms = std::chrono::ceil<milliseconds>(wait).count();
    return int(std::clamp<decltype(ms)>(ms, 0, cancelPollInterval.count()));
}

void Supervisor::reap()
{
    if (reapedElsewhere_)
        return;
    if (!exited_) {
        // Given up on: SIGKILL has been sent, or is sent now when the grace
        // allows giving up first.
        signalGroup(SIGKILL);
    }
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid_, &status, exited_ ? 0 : WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == pid_) {
        result_.exited = true;
        result_.signalled = WIFSIGNALED(status);
        result_.status = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
        return;
    }
    if (reaped == 0) {
        // Still not gone after SIGKILL (blocked in the kernel): reap it later
        // without holding up the caller.
        try {
            std::thread([pid = pid_] {
                int ignored;
                while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the child stays unreaped.
        }
    }
}

}  // namespace

Result run(const Request& request)
{
    Result result;
    Supervisor(request, result).run();
    return result;
}

std::optional<ProcessLaunchError> startDetached(const QString& executable, const QStringList& arguments)
{
    CStrings argv;
    argv.append(QFile::encodeName(executable));
    for (const QString& argument : arguments)
        argv.append(argument.toUtf8());
    if (!executable.startsWith(QLatin1Char('/')) || argv.holdsNul())
        return ProcessLaunchError{EINVAL};

    SpawnSetup setup;
    int error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    if (error == 0)
        error = posix_spawnattr_setflags(&setup.attributes,
                                         POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t signals;
    sigemptyset(&signals);
    if (error == 0)
        error = posix_spawnattr_setsigmask(&setup.attributes, &signals);
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    if (error == 0)
        error = posix_spawnattr_setsigdefault(&setup.attributes, &signals);

    std::vector<char*> argvPointers = argv.pointers();
    pid_t pid = 0;
    if (error == 0)
        error = ::posix_spawn(&pid, argvPointers[0], &setup.actions, &setup.attributes, argvPointers.data(), environ);
    if (error != 0)
        return ProcessLaunchError{error};
    try {
        std::thread([pid] {
            int ignored;
            while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays unreaped until the program ends.
    }
    return std::nullopt;
}

QList<QByteArray> programEnvironment()
{
    QList<QByteArray> entries;
    for (char** entry = environ; *entry; ++entry)
        entries.append(QByteArray(*entry));
    return entries;
}

}  // namespace ChildProcess

namespace ChildProcess {

std::optional<QString> utf8Text(const QByteArray& bytes, ByteOrderMark mark)
{
    QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless;
    if (mark == ByteOrderMark::kept)
        flags |= QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<std::chrono::nanoseconds> timeoutFromSeconds(double seconds)
{
    if (!(seconds > 0))  // zero, negative or not a number: at once
        return std::chrono::nanoseconds::zero();
    if (seconds > 1e9)  // decades: no time-out worth keeping a timer for
        return std::nullopt;
    return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

QString Result::standardOutputText() const
{
    return utf8Text(standardOutput).value_or(QString());
}

QString Result::standardErrorText() const
{
    return utf8Text(standardError).value_or(QString());
}

Command::Command(QString executable)
{
    request_.executable = std::move(executable);
    request_.environment = programEnvironment();
}

Command Command::systemTool(const QString& absolutePath)
{
    return Command(SystemRoot::resolve(absolutePath));
}

Command Command::program(const QString& path)
{
    return Command(path);
}

Command& Command::arguments(QStringList arguments)
{
    request_.arguments = std::move(arguments);
    return *this;
}

Command& Command::environment(QList<QByteArray> entries)
{
    request_.environment = std::move(entries);
    return *this;
}

Command& Command::input(QByteArray bytes)
{
    request_.input = std::move(bytes);
    return *this;
}

Command& Command::workingDirectory(QString folder)
{
    request_.workingDirectory = std::move(folder);
    return *this;
}

Command& Command::timeout(std::optional<std::chrono::nanoseconds> timeout)
{
    request_.timeout = timeout;
    return *this;
}

Command& Command::outputLimit(qsizetype bytes, Overflow overflow)
{
    request_.outputLimit = bytes;
    request_.overflow = overflow;
    return *this;
}

Command& Command::outputAfterExit(std::chrono::nanoseconds wait)
{
    request_.outputAfterExit = wait;
    return *this;
}

Command& Command::cancel(CancelToken token)
{
    request_.cancel = std::move(token);
    return *this;
}

Command& Command::grace(TerminationGrace grace)
{
    request_.grace = grace;
    return *this;
}

Result Command::run() const
{
    return ChildProcess::run(request_);
}

}  // namespace ChildProcess
