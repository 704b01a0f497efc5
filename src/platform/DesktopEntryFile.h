#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Key files as the desktop reads them: desktop entries ("*.desktop", such as
// the XDG autostart entries and the applications' entries) and other files
// of that form, written by other programs or the user. They are outside
// text: values are plain text and nothing in them is run or expanded here.
//
// The desktop's own key-file reader decides what a file says, so these rules
// are its rules, not a looser reading of them:
// - lines end at "\n" (a "\r" before it is no part of the line) and at a NUL
//   byte; white space at the start of a line is ignored;
// - a line that is empty or begins with "#" is a comment;
// - "[Name]", white space after "]" allowed, opens a group; a name is not
//   empty and holds no "[", "]" or control character; a group that appears
//   again is the same group, read on from there;
// - "Key=Value": white space around "=" is no part of key or value, white
//   space at the value's end is; a key is not empty, holds no "[", "]" or
//   "=" and may end in a locale, "Key[ll_CC.codeset@modifier]" (letters,
//   digits, "-", "_", "." and "@"); a key given again in a group replaces
//   the earlier value;
// - "Encoding" in the first group, when there, is "UTF-8" (in any case).
// Any other line (one without "=", a key before the first group, a bad group
// or key name) makes the whole file unreadable, as the desktop then takes
// nothing from it either.
class DesktopEntryFile {
public:
    // "Desktop Entry": the group of a desktop entry's own keys.
    static QString desktopEntryGroup();

    // How a line the rules refuse is taken. Other launchers of the same
    // files (the session manager's autostart generator among them) skip such
    // a line and read on, so whoever judges what a file might start reads it
    // that way too.
    enum class RefusedLine { refusesFile, isSkipped };

    // The file in `text`; absent when the rules above refuse it.
    static std::optional<DesktopEntryFile> parse(const QByteArray& text,
                                                 RefusedLine refused = RefusedLine::refusesFile);
    // `parse` of a regular file (links followed, at most 1 MiB); absent also
    // when it cannot be read.
    static std::optional<DesktopEntryFile> read(const QString& path,
                                                RefusedLine refused = RefusedLine::refusesFile);

    // The groups, each once, in the order they first appear.
    QStringList groups() const;
    // The first group of the file (a desktop entry's is "Desktop Entry");
    // empty when there is none.
    QString startGroup() const;
    bool hasGroup(const QString& group) const;
    // The keys of a group, each once (locale keys included), in the order
    // they first appear.
    QStringList keys(const QString& group) const;
    bool hasKey(const QString& group, const QString& key) const;

    // The value as written, escapes and all; absent when there is no such key.
    std::optional<QByteArray> value(const QString& group, const QString& key) const;
    // A string value: "\s", "\n", "\t", "\r" and "\\" undone, any other
    // escape kept as written, a backslash at the very end dropped. Absent
    // when there is no such key or the value is not UTF-8.
    std::optional<QString> string(const QString& group, const QString& key) const;
    // The string of "Key[name]" for the first of `localeNames` that has one
    // (tried as given, see `localeNames()`), else of "Key".
    std::optional<QString> localeString(const QString& group, const QString& key,
                                        const QStringList& localeNames) const;
    // A boolean value: "true" or "1", "false" or "0", exactly so (white space
    // after it allowed). Absent when there is no such key or the value is
    // anything else ("True", "yes", "on", …): no boolean.
    std::optional<bool> boolean(const QString& group, const QString& key) const;

    // The arguments of the "Desktop Entry" group's "Exec", as the desktop
    // makes them when it starts the entry without files: the string value
    // with its field codes expanded ("%f", "%u", "%F", "%U" and the
    // deprecated "%d", "%D", "%n", "%N", "%v", "%m" to nothing, "%i" to
    // "--icon" and the "Icon", "%c" to the "Name" in `localeNames`, "%k" to
    // `location`, "%%" to "%", any other code to nothing), then split by
    // `splitCommandLine`. Absent when there is no "Exec" or the split fails.
    std::optional<QStringList> execArguments(const QString& location, const QStringList& localeNames) const;

    // A command line split into arguments by the shell's quoting rules, as
    // the desktop splits one: arguments end at unquoted blanks (space, tab,
    // line feed); single quotes keep everything up to the next one; inside
    // double quotes a backslash escapes only "\"", "\\", "`", "$" and a line
    // feed; outside quotes a backslash escapes any character (a backslash and
    // a line feed are nothing); an unquoted "#" that begins the line or
    // follows a space or a line feed starts a comment up to the line's end.
    // Nothing is expanded. Absent when a quote is left open, the text ends in
    // a backslash or there is no argument.
    static std::optional<QStringList> splitCommandLine(const QString& commandLine);

    // The message locales of the user as the desktop looks them up, most
    // wanted first: the first set of LANGUAGE (a ":" list), LC_ALL,
    // LC_MESSAGES and LANG, each name followed by its shorter forms
    // ("de_DE.UTF-8@euro", "de_DE.UTF-8", "de_DE@euro", "de_DE", "de.UTF-8@euro",
    // "de.UTF-8", "de@euro", "de"), then "C".
    static QStringList localeNames();

    // `text` written as a string value: backslash, line feed, tab and carriage
    // return escaped.
    static QString stringValue(const QString& text);

    // A key and the string it is to hold.
    using Assignment = std::pair<QString, QString>;

    // The text with each key of `values` set in `group` (written as string
    // values): the line the desktop reads the key from (its last) is
    // replaced, a key not yet there is added after the group's first header,
    // in the order given; every other byte is kept. Absent when the text
    // does not read as a key file or has no such group.
    static std::optional<QByteArray> withValues(const QByteArray& text, const QString& group,
                                                const QList<Assignment>& values);
    // `withValues` written over the regular file at `path` (never through a
    // link), atomically, keeping its permissions. Answers what went wrong, or
    // none.
    static std::optional<QString> setValues(const QString& path, const QString& group,
                                            const QList<Assignment>& values);

private:
    // Where the parse found each group and key line, for `withValues`.
    struct Layout;
    static std::optional<DesktopEntryFile> parse(const QByteArray& text, RefusedLine refused, Layout* layout);

    struct Group {
        QByteArray name;
        QList<QByteArray> keyOrder;
        QHash<QByteArray, QByteArray> values;
    };
    const Group* findGroup(const QString& group) const;

    QList<Group> groups_;
};
