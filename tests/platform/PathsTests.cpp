/*
 * Pins the rules for handling paths as text and the checks that ask the disk. Most tests run a
 * table through one function and stream the input into the failure message, so a broken row names
 * itself. Those about links, runnable files and NULs first build real entries with Fixture, below
 * the process folder or the test's own scratch and home folders. The last test covers how an
 * absolute location moves below the configured system root.
 */
#include "platform/Paths.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// An existence probe that denies everything. Passing it to standardize keeps the table independent
// of the machine: where /var/log exists, "/private/var/log" would otherwise lose its first
// component.
bool nothingExists(const QString&) { return false; }

}  // namespace

// A ".." at the root has nothing left to remove, so "/a/../../c" becomes "/a/.." = "/", then "/"
// again, then "/c". Relative paths lose a leading "./" but keep "..", and only "~" alone or before
// a slash means the home, so "~user/x" stays as written. Qt compares a null and an empty QString
// as equal, so the "" row accepts either.
TEST(Paths, StandardizeTable)
{
    const QString home = TestEnvironment::home();
    const struct {
        const char* input;
        QString expected;
    } cases[] = {
        {"/a/b/", QStringLiteral("/a/b")},
        {"/a//b///c", QStringLiteral("/a/b/c")},
        {"/a/./b/.", QStringLiteral("/a/b")},
        {"/a/b/../c", QStringLiteral("/a/c")},
        {"/a/../../c", QStringLiteral("/c")},
        {"/..", QStringLiteral("/")},
        {"/", QStringLiteral("/")},
        {"//", QStringLiteral("/")},
        {"~", home},
        {"~/Library/Caches/", home + QStringLiteral("/Library/Caches")},
        {"~user/x", QStringLiteral("~user/x")},
        {"a/../b", QStringLiteral("a/../b")},
        {"./a", QStringLiteral("a")},
        {"", QString()},
        {"/private/var/log", QStringLiteral("/private/var/log")},  // nothing exists
        {"/private", QStringLiteral("/private")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paths::standardize(QString::fromUtf8(c.input), nothingExists), c.expected) << c.input;
}

TEST(Paths, StandardizeDropsPrivateOnlyWhenTheShorterPathExists)
{
    // The probe knows one path only, so the two "/private" inputs differ just in whether their
    // shorter form exists: "/var/log" does, "/tmp/x" does not.
    const auto onlyVarLog = [](const QString& p) { return p == QLatin1String("/var/log"); };
    EXPECT_EQ(Paths::standardize(QStringLiteral("/private/var/log"), onlyVarLog), QStringLiteral("/var/log"));
    EXPECT_EQ(Paths::standardize(QStringLiteral("/private/tmp/x"), onlyVarLog), QStringLiteral("/private/tmp/x"));
    // Here the probe agrees to everything, so only the component boundary protects the path.
    // Matching "/private" as a bare prefix would leave "eer/x".
    EXPECT_EQ(Paths::standardize(QStringLiteral("/privateer/x"), [](const QString&) { return true; }),
              QStringLiteral("/privateer/x"));
}

// Standardizing is work on the text: the trailing slash goes, but the link keeps its own name
// instead of becoming "/real". Callers that need the target use resolvingSymlinks.
TEST(Paths, StandardizeDoesNotResolveLinks)
{
    const QString root = TestEnvironment::processFolder() + QStringLiteral("/links-std");
    Fixture::resetDir(root);
    Fixture::makeDir(root + QStringLiteral("/real"));
    Fixture::makeLink(root + QStringLiteral("/real"), root + QStringLiteral("/link"));
    EXPECT_EQ(Paths::standardize(root + QStringLiteral("/link/")), root + QStringLiteral("/link"));
}

TEST(Paths, ResolvingSymlinks)
{
    // The expected values are built from this text unchanged, so the tests need a root that has no
    // link among its own components.
    const QString root = TestEnvironment::processFolder() + QStringLiteral("/links");
    Fixture::resetDir(root);
    Fixture::makeDir(root + QStringLiteral("/real/inner"));
    Fixture::makeLink(root + QStringLiteral("/real"), root + QStringLiteral("/abs"));
    // A relative target counts from the folder holding the link, not from the working directory,
    // so "/rel" leads to "/real/inner" below root.
    Fixture::makeLink(QStringLiteral("real/inner"), root + QStringLiteral("/rel"));
    // Makes "/rel/up/inner" pass through two links: rel gives real/inner, up gives its parent
    // real, and the last component leads back to real/inner.
    Fixture::makeLink(QStringLiteral(".."), root + QStringLiteral("/real/inner/up"));
    // Each of these two links names the other, so following them never reaches a real entry. The
    // first is made while its target is still absent, which a symbolic link allows.
    Fixture::makeLink(root + QStringLiteral("/loop2"), root + QStringLiteral("/loop1"));
    Fixture::makeLink(root + QStringLiteral("/loop1"), root + QStringLiteral("/loop2"));

    EXPECT_EQ(Paths::resolvingSymlinks(root + QStringLiteral("/abs/inner")), root + QStringLiteral("/real/inner"));
    EXPECT_EQ(Paths::resolvingSymlinks(root + QStringLiteral("/rel")), root + QStringLiteral("/real/inner"));
    EXPECT_EQ(Paths::resolvingSymlinks(root + QStringLiteral("/rel/up/inner")),
              root + QStringLiteral("/real/inner"));
    // The part that does not exist is kept as written.
    EXPECT_EQ(Paths::resolvingSymlinks(root + QStringLiteral("/abs/missing/x")),
              root + QStringLiteral("/real/missing/x"));
    // A loop ends without hanging.
    const QString looped = Paths::resolvingSymlinks(root + QStringLiteral("/loop1/x"));
    // Only the beginning is checked, because the place where the walk gives up is not part of the
    // contract.
    EXPECT_TRUE(looped.startsWith(root)) << looped.toStdString();
    EXPECT_EQ(Paths::resolvingSymlinks(root + QStringLiteral("/real")), root + QStringLiteral("/real"));
}

// isInside is strict and isAtOrInside adds equality, both decided at a slash, so "/ab" is not in
// "/a". Neither cleans its input: "/a/" counts as neither at nor inside "/a", so pass standardized
// paths. The root needs care because it already ends in a slash; adding another would look for
// "//" and miss "/a/b".
TEST(Paths, Containment)
{
    const struct {
        const char* path;
        const char* folder;
        bool inside;
        bool atOrInside;
    } cases[] = {
        {"/a/b", "/a", true, true},
        {"/a", "/a", false, true},
        {"/ab", "/a", false, false},
        {"/a/", "/a", false, false},
        {"/a/b", "/", true, true},
        {"/", "/", false, true},
        {"/Work", "/Workshop", false, false},
        {"/Workshop/x", "/Work", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Paths::isInside(QLatin1String(c.path), QLatin1String(c.folder)), c.inside)
            << c.path << " in " << c.folder;
        EXPECT_EQ(Paths::isAtOrInside(QLatin1String(c.path), QLatin1String(c.folder)), c.atOrInside)
            << c.path << " at/in " << c.folder;
    }
}

// A trailing slash on the home is tolerated, and the match must end at a component, so "/home/al2"
// is left alone for "/home/al". A home of "/" shortens nothing; otherwise "/etc/x" would be shown
// as "~/etc/x".
TEST(Paths, AbbreviatingHomeRespectsFolderBoundaries)
{
    const struct {
        const char* path;
        const char* home;
        const char* shown;
    } cases[] = {
        {"/home/al", "/home/al", "~"},
        {"/home/al/x", "/home/al", "~/x"},
        {"/home/al/x", "/home/al/", "~/x"},
        {"/home/alice/x", "/home/al", "/home/alice/x"},
        {"/home/al2", "/home/al", "/home/al2"},
        {"/srv/home/al/x", "/home/al", "/srv/home/al/x"},
        {"/etc/x", "/", "/etc/x"},
        {"relative/x", "/home/al", "relative/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paths::abbreviatingHome(QLatin1String(c.path), QLatin1String(c.home)), QLatin1String(c.shown))
            << c.path << " with home " << c.home;
}

// The extension follows the last dot, unless that dot starts or ends the name: ".DS_Store" and
// "trailing." have none, ".hidden.txt" has "txt". One trailing slash does not hide the last
// component. The root is its own last component and its own parent, while a bare name has an empty
// parent.
TEST(Paths, ExtensionAndComponents)
{
    const struct {
        const char* path;
        const char* extension;
        const char* last;
        const char* parent;
    } cases[] = {
        {"/a/.DS_Store", "", ".DS_Store", "/a"},
        {"/a/archive.tar.gz", "gz", "archive.tar.gz", "/a"},
        {"/Applications/Foo.app/", "app", "Foo.app", "/Applications"},
        {"/a/.hidden.txt", "txt", ".hidden.txt", "/a"},
        {"/a/noext", "", "noext", "/a"},
        {"/a/trailing.", "", "trailing.", "/a"},
        {"/top", "", "top", "/"},
        {"/", "", "/", "/"},
        {"name.lproj", "lproj", "name.lproj", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Paths::extension(QString::fromUtf8(c.path)), QLatin1String(c.extension)) << c.path;
        EXPECT_EQ(Paths::lastComponent(QString::fromUtf8(c.path)), QLatin1String(c.last)) << c.path;
        EXPECT_EQ(Paths::deletingLastComponent(QString::fromUtf8(c.path)), QLatin1String(c.parent)) << c.path;
    }
    EXPECT_EQ(Paths::appendingComponent(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
    // The root already ends in a slash, so joining must not give "//b".
    EXPECT_EQ(Paths::appendingComponent(QStringLiteral("/"), QStringLiteral("b")), QStringLiteral("/b"));
}

// Removes exactly what extension reports, together with its dot. "archive.tar.gz" loses only
// ".gz", and "trailing." keeps its dot because it has no extension.
TEST(Paths, WithoutExtension)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Safari.app", "Safari"},      {"archive.tar.gz", "archive.tar"}, {".DS_Store", ".DS_Store"},
        {".hidden.txt", ".hidden"},    {"trailing.", "trailing."},        {"noext", "noext"},
        {"Base.lproj", "Base"},        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paths::withoutExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST_F(FixtureTest, PathsIsExecutableFileOnlyForRunnableRegularFiles)
{
    const QString tool = scratch() + QStringLiteral("/tool");
    Fixture::writeExecutable(tool, "exit 0\n");
    const QString plain = scratch() + QStringLiteral("/plain");
    Fixture::writeFile(plain, QByteArray("data"));
    const QString folder = scratch() + QStringLiteral("/folder");
    // The folder gets execute permission just below, so permission bits alone cannot reject it;
    // the check has to look at the kind of entry too.
    QDir().mkpath(folder);
    ::chmod(Paths::encode(folder).constData(), 0755);
    QFile::link(tool, scratch() + QStringLiteral("/link"));
    // The target is never created. The check follows links, so "link" counts as runnable through
    // tool and this one as nothing.
    QFile::link(scratch() + QStringLiteral("/gone"), scratch() + QStringLiteral("/dangling"));

    const struct {
        const char* name;
        bool expected;
    } cases[] = {
        {"tool", true}, {"link", true}, {"plain", false}, {"folder", false}, {"dangling", false}, {"missing", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paths::isExecutableFile(scratch() + u'/' + QLatin1String(c.name)), c.expected) << c.name;
    EXPECT_FALSE(Paths::isExecutableFile(QString()));
}

// An accented letter can be one code point or a plain letter plus a combining mark. QString
// compares code units, so such names differ under ==, and equivalentNames is needed to match them.
// Case still counts.
TEST(Paths, CanonicallyEquivalentNamesAreEqual)
{
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    EXPECT_NE(composed, decomposed);
    EXPECT_TRUE(Paths::equivalentNames(composed, decomposed));
    EXPECT_FALSE(Paths::equivalentNames(composed, QStringLiteral("cafe\u0301")));
}

// Fault: a text holding a NUL reached the system cut short at it, so
// "/<NUL>srv/downloads" was "/" to every system call.
TEST_F(FixtureTest, PathsATextHoldingANulNamesNothing)
{
    // This file must exist: the third path below, cut at its NUL, would name it, and the checks
    // would then wrongly find something.
    Fixture::writeFile(home() + QStringLiteral("/file"), 1);
    const QString nul(QChar(u'\0'));
    for (const QString& path : {QStringLiteral("/") + nul + QStringLiteral("srv/downloads"), home() + nul,
                                home() + QStringLiteral("/file") + nul + QStringLiteral("x"), nul}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(Paths::holdsNul(path));
        // The empty result keeps a shortened path from being handed to the system in place of the
        // full text.
        EXPECT_TRUE(Paths::encode(path).isEmpty());
        EXPECT_FALSE(Paths::exists(path));
        EXPECT_FALSE(Paths::entryExists(path));
        EXPECT_FALSE(Paths::isDirectory(path));
    }
    EXPECT_FALSE(Paths::holdsNul(home()));
    EXPECT_EQ(Paths::encode(home()), home().toUtf8());
}

// The lengths count bytes, so "caf" plus the two-byte letter is 5. The refused names hold a byte
// UTF-8 never uses, an overlong form of "/", and a three-byte sequence cut after two. Refusing is
// needed because a name with replacement characters would no longer lead back to its file.
TEST(Paths, DecodeFileNameRefusesInvalidUtf8)
{
    EXPECT_EQ(Paths::decodeFileName("plain", 5), QStringLiteral("plain"));
    EXPECT_EQ(Paths::decodeFileName("caf\xc3\xa9", 5), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(Paths::decodeFileName("bad\xff", 4), std::nullopt);
    EXPECT_EQ(Paths::decodeFileName("over\xc0\xaf", 6), std::nullopt);
    EXPECT_EQ(Paths::decodeFileName("cut\xe2\x82", 5), std::nullopt);
}

TEST(SystemRoot, ResolvesAbsoluteLocationsUnderTheConfiguredRoot)
{
    const QString root = TestEnvironment::systemRoot();
    EXPECT_EQ(SystemRoot::path(), root);
    EXPECT_EQ(SystemRoot::resolve(QStringLiteral("/Library/Caches")), root + QStringLiteral("/Library/Caches"));
    // The root maps to the configured folder itself, with no slash added at the end.
    EXPECT_EQ(SystemRoot::resolve(QStringLiteral("/")), root);
}
