#pragma once

#include "support/Fixture.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A stand-in for an AI command-line tool: it records its arguments, its
// environment (as it was given, from /proc), its current folder (and its mode) and its
// standard input beside itself, answers on standard output with the file
// "<name>.answer" (or, for a tool given "-o FILE", copies it there), writes
// "<name>.stderr" to standard error, and exits with "<name>.status".
struct FakeAITool {
    QString folder;
    QString name;

    QString path() const { return folder + QLatin1Char('/') + name; }
    QString file(const char* suffix) const { return path() + QLatin1Char('.') + QLatin1String(suffix); }

    void write() const
    {
        Fixture::writeExecutable(path(), QByteArray(R"(d=$(dirname "$0"); me=$d/$(basename "$0")
printf '%s\0' "$@" > "$me.args"
cat /proc/$$/environ > "$me.env"
pwd -P > "$me.cwd"
stat -c %a . > "$me.mode"
cat > "$me.stdin"
reply=
while [ $# -gt 0 ]; do [ "$1" = "-o" ] && reply=$2; shift; done
if [ -n "$reply" ]; then [ -f "$me.answer" ] && cp "$me.answer" "$reply"
elif [ -f "$me.answer" ]; then cat "$me.answer"; fi
[ -f "$me.stderr" ] && cat "$me.stderr" >&2
exit $(cat "$me.status" 2>/dev/null || echo 0)
)"));
    }

    void answer(const QByteArray& text) const { Fixture::writeFile(file("answer"), text); }
    void failWith(int status, const QByteArray& standardError) const
    {
        Fixture::writeFile(file("status"), QByteArray::number(status));
        Fixture::writeFile(file("stderr"), standardError);
    }

    // NUL-separated records.
    static QList<QByteArray> split(const QByteArray& bytes)
    {
        QList<QByteArray> parts = bytes.split('\0');
        if (!parts.isEmpty() && parts.last().isEmpty())
            parts.removeLast();
        return parts;
    }
    QStringList arguments() const
    {
        QStringList list;
        for (const QByteArray& part : split(Fixture::readFile(file("args"))))
            list << QString::fromUtf8(part);
        return list;
    }
    QList<QByteArray> environment() const { return split(Fixture::readFile(file("env"))); }
    QByteArray standardInput() const { return Fixture::readFile(file("stdin")); }
    QString currentFolderMode() const { return QString::fromUtf8(Fixture::readFile(file("mode"))).trimmed(); }
    QString currentFolder() const { return QString::fromUtf8(Fixture::readFile(file("cwd"))).trimmed(); }
};
