/*
 * Parses desktop entry files into groups of raw byte values, reads those values as strings, flags
 * or a command line, and rewrites single keys. Parsing leaves values escaped; decoding waits until
 * a value is asked for, so one badly encoded value does not cost the whole file. Writing starts
 * again from the original text: the parser also records the line of each key and group, and only
 * those lines are replaced or new ones added, so comments, order and unknown keys survive.
 */
#include "platform/DesktopEntryFile.h"

#include "platform/RegularFile.h"

#include <QSaveFile>

namespace {

constexpr qsizetype kLargestFile = 1024 * 1024;

// Unlike std::isspace, this does not depend on the process locale and is defined for negative
// chars, so bytes of UTF-8 letters are not taken for space.
bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isGroupName(const QByteArray& name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would all count as
        // below 0x20 without the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '[' || c == ']' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

// A key with its locale, if any: "Name", "Name[de_DE@euro]".
bool isKeyName(const QByteArray& key)
{
    qsizetype end = 0;
    while (end < key.size() && key.at(end) != '[' && key.at(end) != ']')
        ++end;
    // A name may hold spaces inside but not at its edges, and the edge before a bracket counts:
    // "Name [de]" is refused.
    if (end == 0 || key.front() == ' ' || key.at(end - 1) == ' ')
        return false;
    if (end == key.size())
        return true;
    if (key.at(end) != '[' || !key.endsWith(']'))
        return false;
    // For "Name[de]" end is 4 and the size 8, so this takes two bytes from 5. Bytes that are not
    // UTF-8 decode to U+FFFD, which is no letter, so the loop refuses them.
    const QString locale = QString::fromUtf8(key.mid(end + 1, key.size() - end - 2));
    // Judged by code point, so that a letter outside the basic plane is seen whole and not as two
    // surrogates.
    for (const char32_t c : locale.toUcs4()) {
        if (!QChar::isLetterOrNumber(c) && c != U'-' && c != U'_' && c != U'.' && c != U'@')
            return false;
    }
    return true;
}

// The value of a string key with its escapes undone.
QByteArray unescaped(const QByteArray& value)
{
    QByteArray text;
    text.reserve(value.size());
    // Going byte by byte splits no character, since no part of a multi-byte UTF-8 character equals
    // a backslash. The value a\sb\q becomes "a b\q".
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == value.size())
            break;  // a backslash at the end is nothing
        switch (value.at(i)) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case '\\':
            text += '\\';
            break;
        default:  // not an escape: kept as written
            text += '\\';
            text += value.at(i);
        }
    }
    return text;
}

// `text` quoted for the command-line splitter: in single quotes, each single
// quote written as '\''.
QString shellQuoted(const QString& text)
{
    // The splitter takes everything inside single quotes literally, so a name with spaces stays
    // one word. The text it's becomes 'it'\''s': the quotes close, an escaped quote follows, and
    // they open again.
    QString quoted = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == u'\'')
            quoted += QStringLiteral("'\\''");
        else
            quoted += c;
    }
    return quoted + u'\'';
}

// One word of a split command line with its quotes and escapes undone.
std::optional<QString> unquotedWord(const QString& word)
{
    QString text;
    qsizetype i = 0;
    const qsizetype size = word.size();
    while (i < size) {
        const QChar c = word.at(i);
        // Outside quotes a backslash makes the next character literal, except that a line feed
        // after it vanishes together with it. A backslash that ends the word adds nothing.
        if (c == u'\\') {
            if (++i < size) {
                if (word.at(i) != u'\n')
                    text += word.at(i);
                ++i;
            }
            continue;
        }
        if (c != u'"' && c != u'\'') {
            text += c;
            ++i;
            continue;
        }
        ++i;
        bool closed = false;
        // Single quotes keep everything up to the next single quote. In double quotes a backslash
        // is removed only before one of the listed characters: "a\$b" gives a$b, while "a\qb"
        // keeps its backslash.
        while (i < size && !closed) {
            const QChar inside = word.at(i++);
            if (inside == c) {
                closed = true;
            } else if (c == u'"' && inside == u'\\' && i < size &&
                       QStringView(u"\"\\`$\n").contains(word.at(i))) {
                text += word.at(i++);
            } else {
                text += inside;
            }
        }
        if (!closed)
            return std::nullopt;
    }
    return text;
}

}  // namespace

// Where the parser found things, for withValues. Line numbers count from zero in the text split at
// line feeds; a key given several times has one entry per line, in file order.
struct DesktopEntryFile::Layout {
    struct KeyLine {
        qsizetype line;
        QByteArray group;
        QByteArray key;
    };
    QList<KeyLine> keys;
    QHash<QByteArray, qsizetype> firstHeader;  // group → the line of its first header
};

QString DesktopEntryFile::desktopEntryGroup()
{
    return QStringLiteral("Desktop Entry");
}

std::optional<DesktopEntryFile> DesktopEntryFile::parse(const QByteArray& text, RefusedLine refused)
{
    return parse(text, refused, nullptr);
}

std::optional<DesktopEntryFile> DesktopEntryFile::parse(const QByteArray& text, RefusedLine refused, Layout* layout)
{
    const bool skipsRefused = refused == RefusedLine::isSkipped;
    DesktopEntryFile file;
    // An index into the file's groups, since appending a group may move them in memory; -1 while
    // no group is open.
    qsizetype current = -1;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        QByteArray line = lines.at(number);
        // The last piece has no line feed after it, so a carriage return at its end is content and
        // not half of a line ending.
        if (number + 1 < lines.size() && line.endsWith('\r'))
            line.chop(1);
        // A line counts only up to its first NUL, as a C string would.
        if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
            line.truncate(nul);
        qsizetype start = 0;
        while (start < line.size() && isAsciiSpace(line.at(start)))
            ++start;
        line = line.mid(start);
        if (line.isEmpty() || line.front() == '#')
            continue;

        if (line.front() == '[') {
            // Only spaces and tabs may follow the bracket. Anything else, as in "[a]=b", makes the
            // line fall through to the key test, which refuses a name starting with a bracket.
            const qsizetype close = line.indexOf(']');
            bool header = close > 0;
            for (qsizetype i = close + 1; header && i < line.size(); ++i)
                header = line.at(i) == ' ' || line.at(i) == '\t';
            if (header) {
                const QByteArray name = line.mid(1, close - 1);
                if (!isGroupName(name)) {
                    if (!skipsRefused)
                        return std::nullopt;
                    current = -1;  // what follows belongs to no group the file names
                    continue;
                }
                // A group named again is continued rather than added twice: names stay unique in
                // the list, later keys join the earlier ones, and the layout keeps the line of the
                // first header.
                current = -1;
                for (qsizetype i = 0; i < file.groups_.size() && current < 0; ++i) {
                    if (file.groups_.at(i).name == name)
                        current = i;
                }
                if (current < 0) {
                    current = file.groups_.size();
                    file.groups_.append(Group{name, {}, {}});
                    if (layout)
                        layout->firstHeader.insert(name, number);
                }
                continue;
            }
        }

        const qsizetype equals = line.indexOf('=');
        // At 0 the key would be empty, at -1 there is no equals sign. Only the first equals sign
        // separates, so a value may contain more of them.
        if (equals <= 0 || current < 0) {
            if (skipsRefused)
                continue;
            return std::nullopt;  // neither a key, a group nor a comment; or a key before any group
        }
        qsizetype keyEnd = equals;
        while (keyEnd > 0 && isAsciiSpace(line.at(keyEnd - 1)))
            --keyEnd;
        const QByteArray key = line.left(keyEnd);
        if (!isKeyName(key)) {
            if (skipsRefused)
                continue;
            return std::nullopt;
        }
        qsizetype valueStart = equals + 1;
        while (valueStart < line.size() && isAsciiSpace(line.at(valueStart)))
            ++valueStart;
        const QByteArray value = line.mid(valueStart);
        // Checked only in the file's first group, whatever its name. When refused lines are
        // skipped, another encoding is stored like an ordinary value.
        if (current == 0 && key == "Encoding" && value.compare("UTF-8", Qt::CaseInsensitive) != 0 && !skipsRefused)
            return std::nullopt;
        Group& group = file.groups_[current];
        // A repeated key keeps its first place in the order but takes the later value. withValues
        // depends on this when it picks the line to edit.
        if (!group.values.contains(key))
            group.keyOrder.append(key);
        group.values.insert(key, value);
        if (layout)
            layout->keys.append({number, group.name, key});
    }
    return file;
}

std::optional<DesktopEntryFile> DesktopEntryFile::read(const QString& path, RefusedLine refused)
{
    const RegularFile::Contents contents = RegularFile::read(path, kLargestFile, RegularFile::Cap::wholeFile);
    if (!contents.bytes)
        return std::nullopt;
    return parse(*contents.bytes, refused);
}

const DesktopEntryFile::Group* DesktopEntryFile::findGroup(const QString& group) const
{
    const QByteArray name = group.toUtf8();
    for (const Group& candidate : groups_) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

QStringList DesktopEntryFile::groups() const
{
    QStringList names;
    for (const Group& group : groups_)
        names.append(QString::fromUtf8(group.name));
    return names;
}

QString DesktopEntryFile::startGroup() const
{
    return groups_.isEmpty() ? QString() : QString::fromUtf8(groups_.front().name);
}

bool DesktopEntryFile::hasGroup(const QString& group) const
{
    return findGroup(group) != nullptr;
}

QStringList DesktopEntryFile::keys(const QString& group) const
{
    QStringList names;
    if (const Group* found = findGroup(group)) {
        for (const QByteArray& key : found->keyOrder)
            names.append(QString::fromUtf8(key));
    }
    return names;
}

bool DesktopEntryFile::hasKey(const QString& group, const QString& key) const
{
    // Also true for a value that string() refuses because it is not valid UTF-8.
    return value(group, key).has_value();
}

std::optional<QByteArray> DesktopEntryFile::value(const QString& group, const QString& key) const
{
    const Group* found = findGroup(group);
    if (!found)
        return std::nullopt;
    const auto entry = found->values.constFind(key.toUtf8());
    if (entry == found->values.constEnd())
        return std::nullopt;
    return *entry;
}

std::optional<QString> DesktopEntryFile::string(const QString& group, const QString& key) const
{
    const std::optional<QByteArray> raw = value(group, key);
    // Testing the raw bytes is enough: undoing escapes adds and removes only ASCII characters, so
    // valid text stays valid and the conversion replaces nothing.
    if (!raw || !QUtf8StringView(*raw).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(unescaped(*raw));
}

std::optional<QString> DesktopEntryFile::localeString(const QString& group, const QString& key,
                                                      const QStringList& localeNames) const
{
    // The first name with a readable value wins, so the list has to run from the most to the least
    // specific, as localeNames() gives it. A translation that is not valid UTF-8 is passed over
    // like a missing one.
    for (const QString& locale : localeNames) {
        if (std::optional<QString> translated = string(group, key + u'[' + locale + u']'))
            return translated;
    }
    return string(group, key);
}

std::optional<bool> DesktopEntryFile::boolean(const QString& group, const QString& key) const
{
    std::optional<QByteArray> raw = value(group, key);
    if (!raw)
        return std::nullopt;
    // The parser removed space before the value but kept what follows it; here trailing space
    // would spoil the comparison.
    while (!raw->isEmpty() && isAsciiSpace(raw->back()))
        raw->chop(1);
    if (*raw == "true" || *raw == "1")
        return true;
    if (*raw == "false" || *raw == "0")
        return false;
    return std::nullopt;
}

std::optional<QStringList> DesktopEntryFile::execArguments(const QString& location,
                                                           const QStringList& localeNames) const
{
    const QString group = desktopEntryGroup();
    const std::optional<QString> exec = string(group, QStringLiteral("Exec"));
    if (!exec)
        return std::nullopt;
    // The order matters: string escapes are undone first, then codes are expanded, then the line
    // is split. Inserted texts are quoted so that the split keeps them whole: "viewer %c %f" with
    // the name "My App" becomes "viewer 'My App' " and gives two arguments.
    QString expanded;
    for (qsizetype i = 0; i < exec->size(); ++i) {
        const QChar c = exec->at(i);
        // A percent sign that ends the line has no code after it and stays as it is.
        if (c != u'%' || i + 1 == exec->size()) {
            expanded += c;
            continue;
        }
        switch (exec->at(++i).unicode()) {
        case '%':
            expanded += u'%';
            break;
        case 'c':
            if (const std::optional<QString> name = localeString(group, QStringLiteral("Name"), localeNames))
                expanded += shellQuoted(*name);
            break;
        case 'i':
            // The option stands outside the quotes, so this yields two arguments; a missing or
            // empty icon yields none.
            if (std::optional<QString> icon = localeString(group, QStringLiteral("Icon"), localeNames);
                icon && !icon->isEmpty()) {
                // A themed icon is named without the extension some entries give it.
                if (!icon->startsWith(u'/')) {
                    for (const QLatin1String extension : {QLatin1String(".png"), QLatin1String(".xpm"),
                                                          QLatin1String(".svg")}) {
                        if (icon->endsWith(extension))
                            icon->chop(extension.size());
                    }
                }
                expanded += QStringLiteral("--icon ") + shellQuoted(*icon);
            }
            break;
        case 'k':
            if (!location.isEmpty())
                expanded += shellQuoted(location);
            break;
        default:  // files and addresses (none at a start without files), deprecated and unknown codes
            break;
        }
    }
    // An expansion without words makes the splitter answer nothing, so a list returned here has at
    // least one entry.
    return splitCommandLine(expanded);
}

std::optional<QStringList> DesktopEntryFile::splitCommandLine(const QString& commandLine)
{
    // First the words as written (quotes and escapes kept), then each word
    // unquoted.
    QStringList words;
    QString word;
    QChar quote;  // '\'', '"', '\\' (the next character is escaped), '#' (a comment), or none
    // True when the character just read ends an odd run of backslashes. In double quotes such a
    // backslash escapes a quote after it; after two backslashes the quote closes.
    bool oddBackslashes = false;
    // Runs of separators add no words, but an argument written as '' does count: its word holds
    // the two quote characters, and unquoting makes it an empty argument.
    const auto endWord = [&] {
        if (!word.isEmpty())
            words.append(word);
        word.clear();
    };
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        if (quote == u'\\') {
            // The pair is stored with its backslash, since unquotedWord undoes it later. An
            // escaped line feed is dropped here, which joins the two lines.
            if (c != u'\n') {
                word += u'\\';
                word += c;
            }
            quote = QChar();
        } else if (quote == u'#') {
            while (i < commandLine.size() && commandLine.at(i) != u'\n')
                ++i;
            // Cleared before the end is tested, so that a comment running to the end is not
            // mistaken for an open quote. Leaving the loop there also keeps the at(i) after the
            // branches within the text.
            quote = QChar();
            if (i == commandLine.size())
                break;
            // The line feed that ends the comment ends nothing else.
        } else if (!quote.isNull()) {
            if (c == quote && !(quote == u'"' && oddBackslashes))
                quote = QChar();
            word += c;
        } else {
            switch (c.unicode()) {
            case '\n':
            case ' ':
            case '\t':
                endWord();
                break;
            case '\'':
            case '"':
                word += c;
                quote = c;
                break;
            case '\\':
                quote = c;
                break;
            case '#':
                // Only at the start or after a space or line feed does the sign begin a comment;
                // in "a#b" it is an ordinary character.
                if (i == 0 || commandLine.at(i - 1) == u' ' || commandLine.at(i - 1) == u'\n')
                    quote = c;
                else
                    word += c;
                break;
            default:
                word += c;
            }
        }
        oddBackslashes = commandLine.at(i) == u'\\' && !oddBackslashes;
    }
    endWord();
    // Refuses an open quote, a backslash with nothing after it, and a line holding only separators
    // or comments.
    if (!quote.isNull() || words.isEmpty())
        return std::nullopt;
    QStringList arguments;
    for (const QString& written : words) {
        const std::optional<QString> argument = unquotedWord(written);
        if (!argument)
            return std::nullopt;
        arguments.append(*argument);
    }
    return arguments;
}

QStringList DesktopEntryFile::localeNames()
{
    QString value;
    // The first variable that is not empty decides alone; the others are not merged in. With none
    // set, the list holds only "C".
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            break;
    }
    QStringList names;
    for (const QString& locale : value.split(u':', Qt::SkipEmptyParts)) {
        // language[_territory][.codeset][@modifier]
        const qsizetype underscore = locale.indexOf(u'_');
        const qsizetype dot = locale.indexOf(u'.', underscore < 0 ? 0 : underscore);
        const qsizetype at = locale.indexOf(u'@', dot >= 0 ? dot : (underscore < 0 ? 0 : underscore));
        // A part that is absent starts where the next one does and so comes out empty. For
        // "de_DE.UTF-8" the starts are 2, 5 and 11, giving "de", "_DE", ".UTF-8" and no modifier;
        // each part keeps its own separator.
        const qsizetype modifierStart = at < 0 ? locale.size() : at;
        const qsizetype codesetStart = dot < 0 ? modifierStart : dot;
        const qsizetype territoryStart = underscore < 0 ? codesetStart : underscore;
        const QString language = locale.left(territoryStart);
        const QString territory = locale.mid(territoryStart, codesetStart - territoryStart);
        const QString codeset = locale.mid(codesetStart, modifierStart - codesetStart);
        const QString modifier = locale.mid(modifierStart);
        // From the whole name to the language alone: the territory is kept
        // longest, then the codeset, then the modifier.
        for (int parts = 7; parts >= 0; --parts) {
            if (((parts & 4) && territory.isEmpty()) || ((parts & 2) && codeset.isEmpty()) ||
                ((parts & 1) && modifier.isEmpty()))
                continue;
            names.append(language + ((parts & 4) ? territory : QString()) + ((parts & 2) ? codeset : QString()) +
                         ((parts & 1) ? modifier : QString()));
        }
    }
    names.append(QStringLiteral("C"));
    return names;
}

QString DesktopEntryFile::stringValue(const QString& text)
{
    QString value;
    // A raw line feed would end the line and turn the rest of the text into an entry of its own.
    // Reading with string() turns these four escapes back.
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

std::optional<QByteArray> DesktopEntryFile::withValues(const QByteArray& text, const QString& group,
                                                       const QList<Assignment>& values)
{
    Layout layout;
    // Strict on purpose of the edit: a file with a refused line gives no result and is not
    // changed. The group has to exist as well, since none is created.
    if (!parse(text, RefusedLine::refusesFile, &layout))
        return std::nullopt;
    const QByteArray groupName = group.toUtf8();
    const auto header = layout.firstHeader.constFind(groupName);
    if (header == layout.firstHeader.constEnd())
        return std::nullopt;
    // Split exactly as the parser does, so the recorded line numbers are indexes into this list.
    QList<QByteArray> lines = text.split('\n');
    // A line that ended in "\r\n" keeps its "\r"; added lines follow the header's.
    const auto endsInCarriageReturn = [&lines](qsizetype line) {
        return line + 1 < lines.size() && lines.at(line).endsWith('\r');
    };
    QList<QByteArray> added;
    for (const auto& [key, content] : values) {
        const QByteArray name = key.toUtf8();
        QByteArray line = name + '=' + stringValue(content).toUtf8();
        qsizetype read = -1;  // the line the key's value is read from: its last
        // Runs through to the last match: of a key given twice, the later line is the one that
        // counts when reading, so the earlier line is left as it is.
        for (const Layout::KeyLine& keyLine : layout.keys) {
            if (keyLine.group == groupName && keyLine.key == name)
                read = keyLine.line;
        }
        if (read < 0) {
            added.append(endsInCarriageReturn(*header) ? line + '\r' : line);
            continue;
        }
        if (endsInCarriageReturn(read))
            line += '\r';
        lines[read] = line;
    }
    // Inserted only after all replacements, because an insertion shifts the recorded line numbers.
    // Going backwards at one fixed place keeps the given order: of a and b, b goes in first and a
    // then lands above it, right under the header.
    for (qsizetype i = added.size() - 1; i >= 0; --i)
        lines.insert(*header + 1, added.at(i));
    return lines.join('\n');
}

// Answers an error text, or nothing on success; in the parsing methods an empty answer means
// failure instead.
std::optional<QString> DesktopEntryFile::setValues(const QString& path, const QString& group,
                                                   const QList<Assignment>& values)
{
    const RegularFile::Requirements noLink{.followLinks = false, .owner = std::nullopt};
    const RegularFile::Contents contents = RegularFile::read(path, kLargestFile, RegularFile::Cap::wholeFile, noLink);
    if (!contents.bytes)
        return QStringLiteral("The file %1 could not be read.").arg(path);
    const std::optional<QByteArray> changed = withValues(*contents.bytes, group, values);
    if (!changed)
        return QStringLiteral("The file %1 is no desktop entry.").arg(path);
    // The new file takes the permissions of the one it replaces.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The count written is not looked at, because QSaveFile remembers a failed write and commit()
    // then fails, leaving the old file in place.
    file.write(*changed);
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
