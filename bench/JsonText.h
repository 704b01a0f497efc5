#pragma once

// The drivers' JSON output: one compact document per line, or text written
// by hand for the drivers whose output keeps its keys in a fixed order.

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>

namespace JsonText {

// The document, compact, and a line break on standard output.
inline void printLine(const QJsonDocument& document)
{
    const QByteArray text = document.toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
}

inline void printLine(const QJsonObject& object)
{
    printLine(QJsonDocument(object));
}

// A JSON string: quotes and backslashes escaped, control characters as \uXXXX.
inline std::string json(const QString& text)
{
    std::string out = "\"";
    for (const char c : text.toStdString()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A JSON array of strings, ", " between them.
inline std::string json(const QStringList& list)
{
    std::string out = "[";
    for (qsizetype i = 0; i < list.size(); ++i)
        out += (i ? ", " : "") + json(list.at(i));
    return out + "]";
}

// A number with six decimals.
inline std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}  // namespace JsonText
