#include "services/PrivacyCleanService/BrowserProfileLock.h"

#include "platform/Paths.h"
#include "platform/SystemRoot.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QSysInfo>

#include <climits>
#include <cstring>
#include <optional>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrowserProfileLock {

namespace {

// The target of the link at `path` as written; none when it is no link.
std::optional<QByteArray> linkTarget(const QString& path)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(Paths::encode(path).constData(), target.data(), size_t(target.size()));
    if (length < 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    return target;
}

// A pid written in decimal, without sign or spaces.
std::optional<qint64> pidOf(const QByteArray& digits)
{
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    qint64 pid = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        pid = pid * 10 + (digit - '0');
    }
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    return pid;
}

// A lock link whose target reads "<machine><separator><pid>".
struct LinkLock {
    QByteArray machine;
    qint64 pid = 0;
};

// The lock link at `path`; none when there is no link there or its target
// reads otherwise. The pid follows the last separator.
std::optional<LinkLock> linkLock(const QString& path, const QByteArray& separator)
{
    const std::optional<QByteArray> target = linkTarget(path);
    if (!target)
        return std::nullopt;
    const qsizetype at = target->lastIndexOf(separator);
    if (at <= 0)
        return std::nullopt;
    const std::optional<qint64> pid = pidOf(target->mid(at + separator.size()));
    if (!pid)
        return std::nullopt;
    return LinkLock{target->left(at), *pid};
}

bool isRunning(qint64 pid, const Host& host)
{
    return Paths::isDirectory(host.processes + QLatin1Char('/') + QString::number(pid));
}

// The address's bytes (4 for IPv4, 16 for IPv6); none when it is neither.
std::optional<QByteArray> addressBytes(const QString& address)
{
    const QByteArray text = address.toLatin1();
    in6_addr six{};
    if (::inet_pton(AF_INET6, text.constData(), &six) == 1)
        return QByteArray(reinterpret_cast<const char*>(&six), sizeof six);
    in_addr four{};
    if (::inet_pton(AF_INET, text.constData(), &four) == 1)
        return QByteArray(reinterpret_cast<const char*>(&four), sizeof four);
    return std::nullopt;
}

bool isLoopbackOrInterfaceAddress(const QString& address)
{
    const std::optional<QByteArray> bytes = addressBytes(address);
    if (!bytes)
        return false;
    if (bytes->size() == 4 && uchar(bytes->at(0)) == 127)
        return true;
    static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
    if (bytes->size() == 16 && std::memcmp(bytes->constData(), &loopback, sizeof loopback) == 0)
        return true;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return false;
    bool own = false;
    for (const ifaddrs* entry = interfaces; entry && !own; entry = entry->ifa_next) {
        if (!entry->ifa_addr)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET && bytes->size() == 4) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            own = std::memcmp(&in->sin_addr, bytes->constData(), 4) == 0;
        } else if (entry->ifa_addr->sa_family == AF_INET6 && bytes->size() == 16) {
            const auto* in = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            own = std::memcmp(&in->sin6_addr, bytes->constData(), 16) == 0;
        }
    }
    ::freeifaddrs(interfaces);
    return own;
}

// Whether another process holds an fcntl lock on the regular file at `path`.
bool isLockedByAnotherProcess(const QString& path)
{
    // Never blocks on a pipe or a device put there, never follows a link.
    const UniqueFd fd(::open(Paths::encode(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isOpen())
        return false;
    struct stat status;
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    // This process holds no lock there, so any lock reported is another's.
    return ::fcntl(fd.get(), F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace

Host Host::current()
{
    return {QSysInfo::machineHostName(), SystemRoot::resolve(QStringLiteral("/proc"))};
}

bool chromiumInUse(const QString& userDataFolder, const Host& host)
{
    // A host name may hold "-" itself: the pid follows the last one.
    const std::optional<LinkLock> lock = linkLock(userDataFolder + QStringLiteral("/SingletonLock"), "-");
    return lock && QString::fromUtf8(lock->machine) == host.name && isRunning(lock->pid, host);
}

bool firefoxInUse(const QString& profileFolder, const Host& host)
{
    if (isLockedByAnotherProcess(profileFolder + QStringLiteral("/.parentlock")))
        return true;
    const std::optional<LinkLock> lock = linkLock(profileFolder + QStringLiteral("/lock"), ":+");
    return lock && isLoopbackOrInterfaceAddress(QString::fromLatin1(lock->machine)) && isRunning(lock->pid, host);
}

}  // namespace BrowserProfileLock
