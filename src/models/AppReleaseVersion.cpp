/*
 * Parses release version texts and puts them in order. Parsing strips the optional "v", cuts the
 * text at the first hyphen, reads the numbers before it and checks the label after it; any bad
 * piece makes the whole result none. Ordering goes through the three numbers first, then the
 * presence of a label, and only for two labels falls to compareNumerically, which walks both texts
 * with an index each.
 */
#include "models/AppReleaseVersion.h"

#include <QList>
#include <QStringView>

#include <limits>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A non-empty run of ASCII digits as a signed 64-bit value; none on overflow.
std::optional<qint64> number(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 gives exactly the largest qint64 and passes, while 8 lowers
        // the limit to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<AppReleaseVersion> AppReleaseVersion::parse(const QString& text)
{
    QStringView rest(text);
    if (rest.startsWith(QLatin1Char('v')))
        rest = rest.mid(1);

    // The first hyphen ends the numbers and later ones belong to the label: "1.2.3-beta-2" has the
    // label "beta-2".
    const qsizetype hyphen = rest.indexOf(QLatin1Char('-'));
    const QStringView core = hyphen < 0 ? rest : rest.left(hyphen);

    // Empty parts are kept by the split, so "1..2" yields three parts and number refuses the empty
    // one.
    const QList<QStringView> parts = core.split(QLatin1Char('.'));
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    // A missing patch stays 0, which makes "1.2" equal to "1.2.0".
    std::array<qint64, 3> components{0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<qint64> value = number(parts[i]);
        if (!value)
            return std::nullopt;
        components[size_t(i)] = *value;
    }

    std::optional<QString> label;
    if (hyphen >= 0) {
        const QStringView labelText = rest.mid(hyphen + 1);
        if (labelText.isEmpty())
            return std::nullopt;
        for (QChar c : labelText) {
            if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != QLatin1Char('.') && c != QLatin1Char('-'))
                return std::nullopt;
        }
        label = labelText.toString();
    }
    return AppReleaseVersion(components, std::move(label));
}

std::weak_ordering operator<=>(const AppReleaseVersion& a, const AppReleaseVersion& b)
{
    for (size_t i = 0; i < 3; ++i) {
        if (a.components_[i] != b.components_[i])
            return a.components_[i] < b.components_[i] ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    if (!a.prerelease_ && !b.prerelease_)
        return std::weak_ordering::equivalent;
    if (!a.prerelease_)
        return std::weak_ordering::greater;
    if (!b.prerelease_)
        return std::weak_ordering::less;
    // Both labels are present here, because the three returns above took every case where one is
    // absent.
    return AppReleaseVersions::compareNumerically(*a.prerelease_, *b.prerelease_);
}

namespace AppReleaseVersions {

std::weak_ordering compareNumerically(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            qsizetype endA = i;
            while (endA < a.size() && isAsciiDigit(a[endA]))
                ++endA;
            qsizetype endB = j;
            while (endB < b.size() && isAsciiDigit(b[endB]))
                ++endB;
            // By value, without converting: drop leading zeros, then the
            // longer run is larger, and runs of one length compare digit-wise.
            qsizetype startA = i;
            // Stops before the last digit, so "00" shrinks to "0" and not to an empty run.
            while (startA + 1 < endA && a[startA] == QLatin1Char('0'))
                ++startA;
            qsizetype startB = j;
            while (startB + 1 < endB && b[startB] == QLatin1Char('0'))
                ++startB;
            const qsizetype lengthA = endA - startA;
            const qsizetype lengthB = endB - startB;
            if (lengthA != lengthB)
                return lengthA < lengthB ? std::weak_ordering::less : std::weak_ordering::greater;
            const int digits = QStringView(a).mid(startA, lengthA).compare(QStringView(b).mid(startB, lengthB));
            if (digits != 0)
                return digits < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
            // Both indexes jump past their whole run, zeros included, so they can differ from here
            // on: after "rc.01" and "rc.1" they are 5 and 4.
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? std::weak_ordering::less : std::weak_ordering::greater;
        ++i;
        ++j;
    }
    // Compares what is left and not the full sizes, which leading zeros may have made unequal. A
    // text that ran out first is lower, as "beta" is against "beta.1".
    const qsizetype remainingA = a.size() - i;
    const qsizetype remainingB = b.size() - j;
    if (remainingA == remainingB)
        return std::weak_ordering::equivalent;
    return remainingA < remainingB ? std::weak_ordering::less : std::weak_ordering::greater;
}

}  // namespace AppReleaseVersions
