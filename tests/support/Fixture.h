#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

// Small helpers to build file trees for a test. Paths are absolute.
namespace Fixture {

// Creates the folder and its parents.
void makeDir(const QString& path);
// Creates or replaces a file holding `size` bytes (parents created).
void writeFile(const QString& path, qint64 size);
void writeFile(const QString& path, const QByteArray& content);
// Creates a symbolic link at `link` pointing to `target` (parents created).
void makeLink(const QString& target, const QString& link);
// Creates or replaces a small executable (mode 0755, parents created), the
// stand-in for an outside tool. A `script` without its own "#!" line runs
// under /bin/sh. Write every fake before starting runs on other threads: a
// process started while the file is still open for writing fails with ETXTBSY.
void writeExecutable(const QString& path, const QByteArray& script);
// Empties the folder (or creates it).
void resetDir(const QString& path);
bool exists(const QString& path);  // the entry itself, a dangling link included
QByteArray readFile(const QString& path);
// Gives the entry itself (a link is not followed) to another user than the
// one running the test; false when this process cannot (it needs root).
bool giveToAnotherUser(const QString& path);
// Gives the entry to another user while this object lives, then back to the
// user running the test; `given()` is false where this process cannot (it
// needs root).
class GivenToAnotherUser {
public:
    explicit GivenToAnotherUser(QString path);
    ~GivenToAnotherUser();
    GivenToAnotherUser(const GivenToAnotherUser&) = delete;
    GivenToAnotherUser& operator=(const GivenToAnotherUser&) = delete;

    bool given() const { return given_; }

private:
    QString path_;
    bool given_ = false;
};
// Sets or clears the immutable attribute; false when this file system or
// this process cannot (it needs root and a supporting file system).
bool setImmutable(const QString& path, bool on);

// Another name for an existing folder that says nothing of where the build
// tree lies: a descriptor of the folder held open while
// this object lives ("/proc/<pid>/fd/<n>"). For tests of rules that judge a path by its text (a
// temporary location, a hidden folder), so that a clone under /tmp or
// inside a hidden folder makes no other rule apply.
class LocationFreeFolder {
public:
    explicit LocationFreeFolder(const QString& folder);
    ~LocationFreeFolder();
    LocationFreeFolder(const LocationFreeFolder&) = delete;
    LocationFreeFolder& operator=(const LocationFreeFolder&) = delete;

    const QString& path() const { return path_; }

private:
    int fd_ = -1;
    QString path_;
};

}  // namespace Fixture

// A test with a fresh, empty home, system root and runtime folder under the
// build tree.
class FixtureTest : public ::testing::Test {
protected:
    void SetUp() override;

    QString home() const;
    QString systemRoot() const;
    // A scratch folder of this test, outside home and the system root.
    QString scratch() const;
};
