#include "platform/DesktopEntryFile.h"

#include "platform/RegularFile.h"

#include <QSaveFile>

namespace DesktopEntryFile {

namespace {

constexpr qsizetype kLargestEntry = 1024 * 1024;
const QByteArray kGroup = QByteArrayLiteral("[Desktop Entry]");

QString unescaped(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            text += c;
            continue;
        }
        switch (value.at(++i).unicode()) {
        case 's':
            text += u' ';
            break;
        case 'n':
            text += u'\n';
            break;
        case 't':
            text += u'\t';
            break;
        case 'r':
            text += u'\r';
            break;
        case '\\':
            text += u'\\';
            break;
        default:  // not an escape: kept as written
            text += u'\\';
            text += value.at(i);
        }
    }
    return text;
}

bool isGroupHeader(const QByteArray& trimmed)
{
    return trimmed.startsWith('[') && trimmed.endsWith(']');
}

// The key of a "Key=Value" line, or empty.
QByteArray keyOf(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    return equals <= 0 ? QByteArray() : line.left(equals).trimmed();
}

}  // namespace

std::optional<QHash<QString, QString>> parse(const QByteArray& text)
{
    QHash<QString, QString> keys;
    bool inGroup = false;
    bool found = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (isGroupHeader(line)) {
            inGroup = line == kGroup;
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const QByteArray key = keyOf(line);
        if (key.isEmpty())
            continue;
        const QString name = QString::fromUtf8(key);
        if (!keys.contains(name))
            keys.insert(name, unescaped(QString::fromUtf8(line.mid(line.indexOf('=') + 1).trimmed())));
    }
    if (!found)
        return std::nullopt;
    return keys;
}

std::optional<QHash<QString, QString>> read(const QString& path)
{
    const RegularFile::Contents contents = RegularFile::read(path, kLargestEntry, RegularFile::Cap::wholeFile);
    if (!contents.bytes)
        return std::nullopt;
    return parse(*contents.bytes);
}

QString stringValue(const QString& text)
{
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

QStringList execArguments(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else if (c == u'\\' && i + 1 < exec.size())
                current += exec.at(++i);
            else
                current += c;
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == u'"')
            quoted = true;
        else if (c == u'%' && i + 1 < exec.size() && exec.at(i + 1) == u'%')
            current += exec.at(++i);
        else
            current += c;
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

std::optional<QByteArray> withValue(const QByteArray& text, const QString& key, const QString& value)
{
    const QByteArray line = key.toUtf8() + '=' + stringValue(value).toUtf8();
    QList<QByteArray> lines = text.split('\n');
    qsizetype header = -1;
    bool inGroup = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines.at(i).trimmed();
        if (isGroupHeader(trimmed)) {
            if (inGroup)
                break;  // the group ends here
            inGroup = trimmed == kGroup;
            if (inGroup)
                header = i;
            continue;
        }
        if (inGroup && !trimmed.startsWith('#') && keyOf(trimmed) == key.toUtf8()) {
            lines[i] = line;
            return lines.join('\n');
        }
    }
    if (header < 0)
        return std::nullopt;
    lines.insert(header + 1, line);
    return lines.join('\n');
}

std::optional<QString> setValue(const QString& path, const QString& key, const QString& value)
{
    const RegularFile::Requirements noLink{.followLinks = false, .owner = std::nullopt};
    const RegularFile::Contents contents = RegularFile::read(path, kLargestEntry, RegularFile::Cap::wholeFile, noLink);
    if (!contents.bytes)
        return QStringLiteral("The file %1 could not be read.").arg(path);
    const std::optional<QByteArray> changed = withValue(*contents.bytes, key, value);
    if (!changed)
        return QStringLiteral("The file %1 is no desktop entry.").arg(path);
    // The new file takes the permissions of the one it replaces.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(*changed);
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

}  // namespace DesktopEntryFile
