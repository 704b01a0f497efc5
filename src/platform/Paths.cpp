/*
 * Path functions of two kinds: text functions that split, join and compare at "/", and file tests
 * that hand the encoded bytes to stat, lstat or access and answer false on any failure.
 * standardize works on text apart from one existence test for "/private". resolvingSymlinks runs
 * it before and after walking the links on disk. Nothing is remembered between calls, so an answer
 * about the disk holds only for the moment it was asked.
 */
#include "platform/Paths.h"

#include "platform/Home.h"

#include <QStringDecoder>
#include <QStringList>

#include <deque>

#include <sys/stat.h>
#include <unistd.h>

namespace Paths {

namespace {

// Links followed in one resolution before the walk gives up; a loop such as a -> b -> a would
// otherwise never end.
constexpr int kMaxLinkHops = 40;

}  // namespace

bool holdsNul(QStringView text)
{
    return text.contains(QChar(u'\0'));
}

QByteArray encode(const QString& path)
{
    QByteArray bytes = path.toUtf8();
    if (bytes.contains('\0'))
        return {};
    return bytes;
}

std::optional<QString> decodeFileName(const char* name, size_t length)
{
    // Stateless: a sequence cut off at the end of the name counts as an error instead of waiting
    // for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(name, qsizetype(length)));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool exists(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(encode(path).constData(), &st) == 0;
}

bool entryExists(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(encode(path).constData(), &st) == 0;
}

bool isDirectory(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isSymlink(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(encode(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isExecutableFile(const QString& path)
{
    const QByteArray encoded = encode(path);
    struct stat st;
    // A folder with its search bit set would pass access too, hence the test for a regular file
    // first.
    return !path.isEmpty() && ::stat(encoded.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(encoded.constData(), X_OK) == 0;
}

QString abbreviatingHome(const QString& path, const QString& givenHome)
{
    QString home = givenHome.isEmpty() ? Home::path() : givenHome;
    // The comparison and the cut below count on a home without a trailing slash.
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The slash after the home is kept: "/home/al/x" loses the 8 characters of "/home/al" and "/x"
    // follows the "~".
    if (isInside(path, home))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString standardize(const QString& input, const ExistsCheck& existsCheck)
{
    if (input.isEmpty())
        return input;
    QString path = input;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        QString home = Home::path();
        while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
            home.chop(1);
        // A home of "/" adds nothing, so "~/x" becomes "/x"; a lone "~" then leaves an empty text,
        // which stands for the root.
        path = (home == QLatin1String("/") ? QString() : home) + path.mid(1);
        if (path.isEmpty())
            path = QStringLiteral("/");
    }

    const bool absolute = path.startsWith(QLatin1Char('/'));
    QStringList out;
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String("."))
            continue;
        // Above the root ".." is dropped: "/../a" gives "/a". A relative path keeps it, even after
        // a name: "a/../b" stays as it is.
        if (component == QLatin1String("..") && absolute) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(component);
    }
    QString result = out.join(QLatin1Char('/'));
    if (absolute)
        result.prepend(QLatin1Char('/'));
    else if (result.isEmpty())
        result = QStringLiteral(".");

    // "/private" has 8 characters, so "/private/var/x" is tested as "/var/x". "/private" itself
    // has no slash after it and stays.
    if (absolute && result.startsWith(QLatin1String("/private/"))) {
        const QString shorter = result.mid(8);
        if (existsCheck ? existsCheck(shorter) : exists(shorter))
            result = shorter;
    }
    return result;
}

QString resolvingSymlinks(const QString& input)
{
    // A relative path is only standardised, as there is no folder here to start the walk from.
    const QString path = standardize(input);
    if (!path.startsWith(QLatin1Char('/')))
        return path;

    // Components still to walk. A link's target goes back to the front: for "/a/b/c" with b ->
    // "../x", resolved is [a] and pending becomes [.., x, c], which ends as "/x/c".
    std::deque<QString> pending;
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        pending.push_back(component);

    QStringList resolved;
    int hops = 0;
    const auto joined = [&resolved]() -> QString { return QLatin1Char('/') + resolved.join(QLatin1Char('/')); };
    while (!pending.empty()) {
        const QString component = pending.front();
        pending.pop_front();
        if (component == QLatin1String("."))
            continue;
        // Comes from link targets only, since standardize removed the others. What is in resolved
        // has its links followed already, so dropping the last name gives the real parent folder.
        if (component == QLatin1String("..")) {
            if (!resolved.isEmpty())
                resolved.removeLast();
            continue;
        }
        resolved.append(component);
        const QByteArray candidate = encode(joined());
        struct stat st;
        if (::lstat(candidate.constData(), &st) != 0) {
            // The rest does not exist: keep it as written.
            for (const QString& rest : pending)
                resolved.append(rest);
            break;
        }
        if (!S_ISLNK(st.st_mode))
            continue;
        // The link that exceeds the limit stays in the result unexpanded, followed by the rest.
        if (++hops > kMaxLinkHops) {
            for (const QString& rest : pending)
                resolved.append(rest);
            break;
        }
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlink(candidate.constData(), target.data(), size_t(target.size()));
        if (length <= 0) {
            for (const QString& rest : pending)
                resolved.append(rest);
            break;
        }
        // readlink writes no terminator; its return value is the only mark of where the target
        // ends.
        target.truncate(length);
        const QString targetPath = QString::fromUtf8(target);
        // A relative target starts from the folder that holds the link, so only the link's own
        // name goes. An absolute one starts again from the root.
        resolved.removeLast();
        if (targetPath.startsWith(QLatin1Char('/')))
            resolved.clear();
        const QStringList parts = targetPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Pushed in reverse, so that the first part of the target is walked first.
        for (auto it = parts.crbegin(); it != parts.crend(); ++it)
            pending.push_front(*it);
    }
    // Parts appended without a walk may still hold "..", and a link may have led into "/private".
    return standardize(joined());
}

bool isInside(const QString& path, const QString& folder)
{
    // The general test would look for a second slash after the root's own.
    if (folder == QLatin1String("/"))
        return path.size() > 1 && path.startsWith(QLatin1Char('/'));
    // At least one character must follow the slash, so "/a/" is not inside "/a". The length test
    // also keeps at() within the text.
    return path.size() > folder.size() + 1 && path.startsWith(folder) &&
           path.at(folder.size()) == QLatin1Char('/');
}

bool isAtOrInside(const QString& path, const QString& folder)
{
    return path == folder || isInside(path, folder);
}

bool equivalentNames(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

std::optional<QString> entryPath(const QString& input)
{
    QString path = input;
    // Done before the tests, so "//" shrinks to "/" and is refused like the root.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString last = lastComponent(path);
    if (!path.startsWith(QLatin1Char('/')) || path == QLatin1String("/") || last == QLatin1String(".") ||
        last == QLatin1String("..") || path.contains(QChar(u'\0')))
        return std::nullopt;
    return path;
}

QString deletingLastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // Cutting at position 0 would give an empty text, which here means a relative name without a
    // folder.
    if (slash == 0)
        return QStringLiteral("/");
    return trimmed.left(slash);
}

QString appendingComponent(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString extension(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1), a leading dot (0) and a final dot: "a." has no extension.
    if (dot <= 0 || dot == name.size() - 1)
        return QString();
    return name.mid(dot + 1);
}

QString withoutExtension(const QString& name)
{
    const QString extension = Paths::extension(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

}  // namespace Paths
