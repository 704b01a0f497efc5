/*
 * Recognises package folders by the last extension of their name, with one constant table behind
 * both the published list and the name tests, so an extension is added in a single place.
 * isPackage first asks the file system what the entry is, then passes its last component to the
 * name test. The QString form encodes the name and leaves the decision to the byte form.
 */
#include "logic/utilities/Packages.h"

#include "platform/Paths.h"

#include <array>
#include <string_view>

#include <sys/stat.h>

namespace Packages {

namespace {

// Written once; extensions() and the byte test both read it.
constexpr std::array<std::string_view, 26> kExtensions{
    "app",         "appex",        "bundle",     "component",   "dSYM",   "framework",
    "kext",        "mdimporter",   "plugin",     "prefPane",    "qlgenerator", "saver",
    "systemextension", "xpc",      "driver",     "ideplugin",   "xcodeproj",   "xcworkspace",
    "playground",  "photoslibrary", "rtfd",      "pages",       "numbers", "key",
    "mlmodelc",    "mpsgraphpackage",
};

// Folds only A to Z, independent of locale; other bytes, such as those of a multi-byte character,
// must be identical.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

const QStringList& extensions()
{
    static const QStringList list = [] {
        QStringList out;
        for (std::string_view extension : kExtensions)
            out.append(QString::fromLatin1(extension.data(), qsizetype(extension.size())));
        return out;
    }();
    return list;
}

bool hasPackageExtension(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    // For "Foo.app" the dot is at 3 of 7 bytes, so the view covers the 3 bytes from position 4. It
    // borrows the caller's bytes and copies nothing.
    const std::string_view extension(name.data() + dot + 1, size_t(name.size() - dot - 1));
    for (std::string_view candidate : kExtensions) {
        if (equalsIgnoringAsciiCase(extension, candidate))
            return true;
    }
    return false;
}

bool hasPackageExtension(const QString& name)
{
    // Kept in a local because the view passed on does not own the bytes.
    const QByteArray bytes = Paths::encode(name);
    return hasPackageExtension(QByteArrayView(bytes));
}

bool isPackage(const QString& path)
{
    struct stat st;
    // lstat describes a link itself, so a link to a package folder fails the folder test. `st` is
    // read only after lstat has succeeded.
    if (path.isEmpty() || ::lstat(Paths::encode(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return hasPackageExtension(Paths::lastComponent(path));
}

}  // namespace Packages
