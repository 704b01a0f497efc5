/*
 * Builds and inspects the file trees tests run on, and resets them before each FixtureTest. The
 * writing helpers create parent folders first through makeDir and report trouble as gtest
 * failures; giveToAnotherUser and setImmutable return false instead, since they depend on the
 * process's rights. Two classes hold a state for a scope, an open folder descriptor and a changed
 * owner, each undone by its destructor.
 */
#include "support/Fixture.h"

#include "support/TestEnvironment.h"

#include "platform/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fixture {

void makeDir(const QString& path)
{
    // A fatal assertion returns from this helper alone; the caller goes on with its next
    // statement.
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

void writeFile(const QString& path, qint64 size)
{
    makeDir(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    // Written in pieces to keep memory small: 150000 bytes go out as 65536, 65536 and 18928. A
    // size of 0 leaves an empty file.
    const QByteArray chunk(64 * 1024, 'x');
    qint64 left = size;
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, chunk.size());
        ASSERT_EQ(file.write(chunk.constData(), n), n);
        left -= n;
    }
}

void writeFile(const QString& path, const QByteArray& content)
{
    makeDir(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

void writeExecutable(const QString& path, const QByteArray& script)
{
    writeFile(path, script.startsWith("#!") ? script : "#!/bin/sh\n" + script);
    ASSERT_EQ(::chmod(path.toUtf8().constData(), 0755), 0) << path.toStdString();
}

void makeLink(const QString& target, const QString& link)
{
    makeDir(QFileInfo(link).absolutePath());
    ASSERT_EQ(::symlink(target.toUtf8().constData(), link.toUtf8().constData()), 0) << link.toStdString();
}

void resetDir(const QString& path)
{
    // Byte-exact removal: fixtures hold names that are not valid UTF-8.
    FileOperations::standard().removeItem(path);
    makeDir(path);
}

LocationFreeFolder::LocationFreeFolder(const QString& folder)
{
    makeDir(folder);
    // O_PATH names the folder without opening it for reading, so no read permission on it is
    // needed; O_DIRECTORY refuses anything but a folder.
    fd_ = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd_, 0) << folder.toStdString();
    // By the process number rather than "self", so that the tools a test
    // starts reach the folder by the same name.
    path_ = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd_);
}

LocationFreeFolder::~LocationFreeFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(path.toUtf8().constData(), &st) == 0;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool setImmutable(const QString& path, bool on)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // Read first, so that changing one bit keeps the file's other attributes.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace Fixture

void FixtureTest::SetUp()
{
    Fixture::resetDir(home());
    Fixture::resetDir(systemRoot());
    Fixture::resetDir(scratch());
    TestEnvironment::resetRuntimeFolder();
}

QString FixtureTest::home() const { return TestEnvironment::home(); }
QString FixtureTest::systemRoot() const { return TestEnvironment::systemRoot(); }
QString FixtureTest::scratch() const { return TestEnvironment::processFolder() + QStringLiteral("/scratch"); }

bool Fixture::giveToAnotherUser(const QString& path)
{
    // A group of -1 leaves the group as it is.
    return ::lchown(QFile::encodeName(path).constData(), ::geteuid() + 1, gid_t(-1)) == 0;
}

// path_ is declared before given_, so it is already filled when giveToAnotherUser reads it.
Fixture::GivenToAnotherUser::GivenToAnotherUser(QString path) : path_(std::move(path)), given_(giveToAnotherUser(path_)) {}

Fixture::GivenToAnotherUser::~GivenToAnotherUser()
{
    if (given_) {
        EXPECT_EQ(::lchown(QFile::encodeName(path_).constData(), ::geteuid(), gid_t(-1)), 0) << path_.toStdString();
    }
}
