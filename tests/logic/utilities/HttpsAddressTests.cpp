#include "logic/utilities/HttpsAddress.h"

#include <gtest/gtest.h>

TEST(HttpsAddress, AcceptsPlainHttpsAddresses)
{
    struct Case {
        const char* text;
        const char* host;
        bool userInfo;
        bool port;
    };
    const Case cases[] = {
        {"https://releases.example.com/cleaner/latest.json", "releases.example.com", false, false},
        {"https://Releases.Example.com", "Releases.Example.com", false, false},
        {"https://example.com?q=1#top", "example.com", false, false},
        {"https://example.com/a%20b/~x_y-z.json", "example.com", false, false},
        {"https://xn--bcher-kva.example/", "xn--bcher-kva.example", false, false},
        {"https://[::1]/x", "[::1]", false, false},
        {"https://example.com:8443/x", "example.com", false, true},
        {"https://example.com:/x", "example.com", false, true},
        {"https://[::1]:8443/x", "[::1]", false, true},
        {"https://user:secret@example.com/x", "example.com", true, false},
        {"https://@example.com/x", "example.com", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<HttpsAddress> address = HttpsAddress::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->host(), QString::fromUtf8(c.host));
        EXPECT_EQ(address->hasUserInfo(), c.userInfo);
        EXPECT_EQ(address->hasPort(), c.port);
        EXPECT_EQ(address->url().scheme(), QStringLiteral("https"));
        EXPECT_EQ(address->text(), QString::fromUtf8(c.text));
    }
}

// Each of these either is not an https address with a host, or is text that
// QUrl would quietly turn into one.
TEST(HttpsAddress, RefusesOtherSchemesAndTextQUrlWouldNormalise)
{
    const char* const refused[] = {
        "",
        "http://example.com/x",
        "ftp://example.com/x",
        "HTTPS://example.com/x",
        "Https://example.com/x",
        "https:example.com/x",
        "https:/example.com/x",
        "https://",
        "https:///cleaner/latest.json",
        "https://:443/x",
        " https://example.com/x",
        "https://example.com/x ",
        "https://example.com /x",
        "https://exa mple.com/x",
        "https://example.com/a b",
        "https://example.com/x\n",
        "https://example.com\t/x",
        "https:\\\\example.com/x",
        "https://example.com\\@evil.com/x",
        "https://ex%61mple.com/x",
        "https://\xEF\xBC\xA5xample.com/x",  // full-width E
        "https://b\xC3\xBC" "cher.example/x",
        "https://example.com/\xC3\xBC",
        "https://example.com/%zz",
        "https://example.com/%4",
        "https://example.com/#a#b",
        "https://example.com/<x>",
        "https://example.com/{x}",
        "https://example.com/x|y",
        "https://example.com:44x/x",
        "https://example.com:-1/x",
        "https://a@b@example.com/x",
        "https://us er@example.com/x",
        "https://[::1/x",
        "https://[example.com]/x",
        "https://[::1]x/x",
        "https://example.com[/x",
        "https://exa!mple.com/x",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(HttpsAddress::parse(QString::fromUtf8(text)).has_value());
    }
}
