#include "logic/scanning/ByteCountText.h"

#include <QByteArray>
#include <QChar>

#include <cmath>

#include <ctype.h>
#include <locale.h>
#include <stdlib.h>

namespace {

// White space within a line: the space separators and the tab, not line
// breaks.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedOfBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The C locale, for reading numbers whatever the process's locale is.
locale_t cLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

}  // namespace

namespace ByteCountText {

std::optional<qint64> parse(const QString& text)
{
    static const struct {
        const char* suffix;
        double factor;
    } units[] = {
        {"TB", 1e12}, {"GB", 1e9}, {"MB", 1e6}, {"kB", 1e3}, {"KB", 1e3}, {"B", 1},
    };
    const QString value = trimmedOfBlanks(text);
    if (value.isEmpty() || !cLocale())
        return std::nullopt;
    for (const auto& unit : units) {
        const QLatin1String suffix(unit.suffix);
        if (!value.endsWith(suffix))
            continue;
        const QByteArray number = value.chopped(suffix.size()).toUtf8();
        // strtod would skip leading white space; the number must not have any.
        if (number.isEmpty() || ::isspace_l(static_cast<unsigned char>(number.front()), cLocale()))
            continue;
        char* end = nullptr;
        const double parsed = ::strtod_l(number.constData(), &end, cLocale());
        if (end != number.constData() + number.size())
            continue;  // not the whole text (a NUL inside counts as not)
        const double bytes = parsed * unit.factor;
        // 2^63 is exact as a double; every double below it truncates into range.
        constexpr double limit = 9223372036854775808.0;
        if (!std::isfinite(bytes) || bytes >= limit || bytes < -limit)
            return std::nullopt;
        return static_cast<qint64>(bytes);
    }
    return std::nullopt;
}

}  // namespace ByteCountText
