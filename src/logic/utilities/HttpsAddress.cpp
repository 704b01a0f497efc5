/*
 * Parses an address by cutting the text itself into authority, user part, host, port and
 * remainder, checking each piece against a set of allowed characters. Only then is QUrl asked to
 * parse the same text, and its reading is compared with the pieces found by hand. Any failed check
 * returns nothing, so an HttpsAddress from `parse` has passed both readings.
 */
#include "logic/utilities/HttpsAddress.h"

#include <QStringView>

namespace {

bool isAlpha(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isUnreserved(QChar c)
{
    return isAlpha(c) || isDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_') ||
           c == QLatin1Char('~');
}

bool isSubDelimiter(QChar c)
{
    return QStringView(u"!$&'()*+,;=").contains(c);
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or "%" with
// two hex digits.
bool isEncodedText(QStringView text, QStringView extra)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%')) {
            // Both digits must lie inside the text: in "%4" the index 0 + 2 reaches the length 2,
            // so it is refused.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        if (!isUnreserved(c) && !isSubDelimiter(c) && !extra.contains(c))
            return false;
    }
    return true;
}

// Neither "%" nor any non-ASCII letter passes, so a host that QUrl would decode or fold into
// another name is refused beforehand.
bool isHostName(QStringView host)
{
    if (host.isEmpty())
        return false;
    for (QChar c : host) {
        if (!isUnreserved(c))
            return false;
    }
    return true;
}

// Checks only the brackets and the characters between them; whether the groups form a real address
// is left to the strict QUrl parse. The minimum of 3 rules out "[]".
bool isIPv6Literal(QStringView host)
{
    if (host.size() < 3 || !host.startsWith(QLatin1Char('[')) || !host.endsWith(QLatin1Char(']')))
        return false;
    for (QChar c : host.mid(1, host.size() - 2)) {
        if (!isHexDigit(c) && c != QLatin1Char(':') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

}  // namespace

std::optional<HttpsAddress> HttpsAddress::parse(const QString& text)
{
    static const QString prefix = QStringLiteral("https://");
    if (!text.startsWith(prefix, Qt::CaseSensitive))
        return std::nullopt;

    const QStringView afterScheme = QStringView(text).mid(prefix.size());
    qsizetype authorityEnd = 0;
    // The authority ends at the first "/", "?" or "#", so an "@" or ":" later in the path cannot
    // be taken for a user part or port.
    while (authorityEnd < afterScheme.size() && !QStringView(u"/?#").contains(afterScheme[authorityEnd]))
        ++authorityEnd;
    QStringView authority = afterScheme.left(authorityEnd);
    const QStringView rest = afterScheme.mid(authorityEnd);

    HttpsAddress address;
    // Splits at the first "@". A second one stays in the host or port text, where no check lets it
    // through.
    const qsizetype at = authority.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        if (!isEncodedText(authority.left(at), u":"))
            return std::nullopt;
        address.hasUserInfo_ = true;
        authority = authority.mid(at + 1);
    }

    QStringView host = authority;
    QStringView port;
    // Brackets are handled before looking for a colon, because the address contains colons itself.
    // "[::1]:8443" closes at index 4, giving host "[::1]" and port "8443".
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        host = authority.left(close + 1);
        const QStringView afterHost = authority.mid(close + 1);
        if (!afterHost.isEmpty()) {
            if (!afterHost.startsWith(QLatin1Char(':')))
                return std::nullopt;
            address.hasPort_ = true;
            port = afterHost.mid(1);
        }
        if (!isIPv6Literal(host))
            return std::nullopt;
    } else {
        // Splits at the first colon, so "a:1:2" yields the port "1:2", which the digit check
        // refuses.
        const qsizetype colon = authority.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            host = authority.left(colon);
            port = authority.mid(colon + 1);
            address.hasPort_ = true;
        }
        if (!isHostName(host))
            return std::nullopt;
    }
    // An empty port passes this loop; `hasPort_` still records that the colon was there.
    for (QChar c : port) {
        if (!isDigit(c))
            return std::nullopt;
    }

    // Path, query and fragment; one "#" at most.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    const QStringView beforeFragment = hash < 0 ? rest : rest.left(hash);
    const QStringView fragment = hash < 0 ? QStringView() : rest.mid(hash + 1);
    if (!isEncodedText(beforeFragment, u":@/?") || !isEncodedText(fragment, u":@/?"))
        return std::nullopt;

    // QUrl carries the address to the network, so it must read the same
    // host and find no user part or port the text does not show.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    // QUrl gives an IPv6 host without brackets and may rewrite its digits, so the text comparison
    // is for names only. The written host is lowercased first because QUrl lowercases its own.
    if (!host.startsWith(QLatin1Char('[')) &&
        url.host(QUrl::FullyEncoded) != host.toString().toLower())
        return std::nullopt;
    if (!address.hasUserInfo_ && !url.userInfo().isEmpty())
        return std::nullopt;
    // QUrl reports -1 when there is no port number. The test runs one way only, since a bare ":"
    // sets `hasPort_` while QUrl still reports -1.
    if (!address.hasPort_ && url.port() != -1)
        return std::nullopt;

    address.text_ = text;
    address.host_ = host.toString();
    address.url_ = url;
    return address;
}
