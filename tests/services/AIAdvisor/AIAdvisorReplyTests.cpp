/*
 * Checks how the end of a tool's run becomes advice or an error. judge looks at the exit status,
 * the two streams and the watchdog flag, reply takes the answer text from where the provider puts
 * it, and parse reads the verdicts out of that text. An empty optional means success from judge
 * but an unusable answer from the other two. The tests are mostly tables, with one row per rule
 * and the row's name added to a failure message.
 */
#include "services/AIAdvisor/AIAdvisorService.h"

#include "support/Fixture.h"

#include <gtest/gtest.h>

using Verdict = AIAdvice::Verdict;
using Advice = QMap<int, AIAdvice>;

TEST(AIAdvisorParse, ReadsTheItemsOfTheFirstToTheLastBrace)
{
    // Longer than the limit for a reason, so that the cut shows.
    const QString reason300(300, QLatin1Char('r'));
    // A bad element and a bad reply are treated differently. An object with an unusable n or
    // verdict is skipped and the rest still counts, but an element that is not an object spoils
    // the whole reply. So does a list from which nothing usable remains.
    const struct {
        const char* name;
        QString reply;
        // The map is keyed by n. A number is claimed by the first usable element: with n 1 as
        // "maybe" and then as "remove", the first is skipped and the second counts, whereas "keep"
        // followed by "remove" stays "keep".
        std::optional<Advice> expected;
    } cases[] = {
        {"plain", R"({"items":[{"n":0,"verdict":"remove","reason":"A cache."},{"n":2,"verdict":"keep","reason":"Yours."}]})",
         Advice{{0, {Verdict::remove, "A cache."}}, {2, {Verdict::keep, "Yours."}}}},
        {"in a code fence after a sentence", "Here you go:\n```json\n{\"items\":[{\"n\":1,\"verdict\":\"review\"}]}\n```\n",
         Advice{{1, {Verdict::review, ""}}}},
        {"the first of a repeated n wins",
         R"({"items":[{"n":1,"verdict":"keep","reason":"first"},{"n":1,"verdict":"remove","reason":"second"}]})",
         Advice{{1, {Verdict::keep, "first"}}}},
        {"an unusable element takes no position",
         R"({"items":[{"n":1,"verdict":"maybe"},{"n":1,"verdict":"remove"}]})", Advice{{1, {Verdict::remove, ""}}}},
        {"verdicts in capitals", R"({"items":[{"n":0,"verdict":"KEEP"},{"n":1,"verdict":"Remove"}]})",
         Advice{{0, {Verdict::keep, ""}}, {1, {Verdict::remove, ""}}}},
        {"out of range, negative, fractional and textual n are skipped",
         R"({"items":[{"n":3,"verdict":"keep"},{"n":-1,"verdict":"keep"},{"n":0.5,"verdict":"keep"},)"
         R"({"n":"2","verdict":"keep"},{"n":2.0,"verdict":"review"}]})",
         Advice{{2, {Verdict::review, ""}}}},
        {"unknown or missing verdicts are skipped",
         R"({"items":[{"n":0,"verdict":"delete"},{"n":1},{"n":2,"verdict":1},{"n":2,"verdict":"remove"}]})",
         Advice{{2, {Verdict::remove, ""}}}},
        {"line breaks become spaces and blanks are trimmed",
         "{\"items\":[{\"n\":0,\"verdict\":\"keep\",\"reason\":\" \\tone\\ntwo\\r\\nthree\\u2028four\\t \"}]}",
         Advice{{0, {Verdict::keep, "one two three four"}}}},
        {"a reason that is not text is empty", R"({"items":[{"n":0,"verdict":"keep","reason":7}]})",
         Advice{{0, {Verdict::keep, ""}}}},
        {"a long reason is cut at 160 characters",
         QStringLiteral(R"({"items":[{"n":0,"verdict":"review","reason":"%1"}]})").arg(reason300),
         Advice{{0, {Verdict::review, QString(160, QLatin1Char('r'))}}}},
        {"every element skipped", R"({"items":[{"n":5,"verdict":"keep"}]})", std::nullopt},
        {"an empty list", R"({"items":[]})", std::nullopt},
        {"an element that is not an object", R"({"items":[{"n":0,"verdict":"keep"},7]})", std::nullopt},
        {"no items key", R"({"advice":[{"n":0,"verdict":"keep"}]})", std::nullopt},
        {"items not a list", R"({"items":{"n":0,"verdict":"keep"}})", std::nullopt},
        {"no braces", "I cannot help with that.", std::nullopt},
        {"braces the wrong way round", "} and {", std::nullopt},
        {"not JSON between the braces", "{items: nope}", std::nullopt},
        {"a top-level list", R"([{"n":0,"verdict":"keep"}])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 3 is the number of items asked about, so 0, 1 and 2 are valid, and 3 or 5 is not.
        // The number must be whole but may be written 2.0, while the text "2" is refused. In the
        // top-level list, the span between the braces is a valid object, but it has no items key.
        EXPECT_EQ(AIAdvisorService::parse(c.reply, 3), c.expected);
    }
}

class AIProviderReplyTest : public FixtureTest {};

TEST_F(AIProviderReplyTest, ClaudeAnswersInAnEnvelopeOnStandardOutput)
{
    const QString unused = scratch() + QStringLiteral("/reply.txt");
    // The file exists and can be read, so a result of "ignored" would show that the wrong source
    // was used.
    Fixture::writeFile(unused, QByteArray("ignored"));
    // The result field is a string that itself holds JSON. It is unescaped and handed on as text,
    // and its content is not looked at here. Only a true boolean in is_error makes the reply a
    // failure, and then the result is dropped even if it is present.
    const struct {
        const char* name;
        QString standardOutput;
        std::optional<QString> expected;
    } cases[] = {
        {"result", R"({"type":"result","result":"{\"items\":[]}"})", QStringLiteral(R"({"items":[]})")},
        {"is_error false", R"({"is_error":false,"result":"ok"})", QStringLiteral("ok")},
        {"is_error true wins over a result", R"({"is_error":true,"result":"{\"items\":[{\"n\":0}]}"})", std::nullopt},
        {"is_error that is not a boolean is ignored", R"({"is_error":"yes","result":"ok"})", QStringLiteral("ok")},
        {"no result", R"({"is_error":false})", std::nullopt},
        {"result not text", R"({"result":{"items":[]}})", std::nullopt},
        {"not an object", R"(["result"])", std::nullopt},
        {"not JSON", "result: ok", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AIProviders::reply(AIProvider::claude, c.standardOutput, unused), c.expected);
    }
}

TEST_F(AIProviderReplyTest, CodexAnswersInTheReplyFileUpToFourMebibytes)
{
    const QString file = scratch() + QStringLiteral("/reply.txt");
    // Without a reply file there is no answer: the text on standard output is not used in its
    // place.
    EXPECT_EQ(AIProviders::reply(AIProvider::codex, QStringLiteral("stdout"), file), std::nullopt);
    Fixture::writeFile(file, QByteArray("{\"items\":[]}"));
    EXPECT_EQ(AIProviders::reply(AIProvider::codex, QStringLiteral("stdout"), file), QStringLiteral("{\"items\":[]}"));
    // One byte over the limit. The file is refused as a whole, not cut to size.
    Fixture::writeFile(file, AIAdvisorService::outputLimit + 1);
    EXPECT_EQ(AIProviders::reply(AIProvider::codex, QString(), file), std::nullopt);
    // Not UTF-8: no reply, however well the rest would read.
    Fixture::writeFile(file, QByteArray("{\"items\":[{\"n\":0,\"verdict\":\"keep\",\"reason\":\"caf\xe9\"}]}"));
    // The byte E9 announces a three-byte UTF-8 sequence, but a quotation mark follows, so the
    // decoding fails.
    EXPECT_EQ(AIProviders::reply(AIProvider::codex, QString(), file), std::nullopt);
}

TEST(AIAdvisorJudge, ClassifiesTheEndOfARun)
{
    using Output = AIAdvisorService::Output;
    // After trimming, 404 characters are left, and the last 300 of them are 296 times x and then
    // "tail". Cutting before trimming would spend three of the 300 on blanks and the line feed.
    const QString longError = QStringLiteral("x").repeated(400) + QStringLiteral("tail  \n");
    // The order of the checks matters: the watchdog flag beats a status of 0, and a sign-in phrase
    // beats the general failure. The phrases are looked for in both streams without regard to
    // case. The error names the provider that was asked, even when the text speaks of the other
    // tool.
    const struct {
        const char* name;
        // The fields are exit status, standard output, standard error and the watchdog flag. A
        // status of -1 stands for a tool that did not start, with the cause in standard error. The
        // text of a general failure comes from standard error alone, so "lots of output" on the
        // other stream leaves it empty.
        Output output;
        AIProvider provider;
        std::optional<AIAdvisorError> expected;
    } cases[] = {
        {"a clean end", {0, "{}", "", false}, AIProvider::claude, std::nullopt},
        {"the watchdog, whatever the status", {0, "{}", "", true}, AIProvider::claude, AIAdvisorError::timedOut()},
        {"not logged in, capitalised, on standard output", {1, "Not Logged In", "", false}, AIProvider::claude,
         AIAdvisorError::notSignedIn(AIProvider::claude)},
        {"please run /login on standard error", {2, "", "Please run /login", false}, AIProvider::claude,
         AIAdvisorError::notSignedIn(AIProvider::claude)},
        {"codex login, from either tool", {1, "", "try: codex login", false}, AIProvider::claude,
         AIAdvisorError::notSignedIn(AIProvider::claude)},
        {"codex not signed in", {1, "not logged in", "", false}, AIProvider::codex,
         AIAdvisorError::notSignedIn(AIProvider::codex)},
        {"another failure: the trimmed tail of standard error", {1, "", " boom \n", false}, AIProvider::codex,
         AIAdvisorError::failed(QStringLiteral("boom"))},
        {"the tail is 300 characters", {1, "", longError, false}, AIProvider::codex,
         AIAdvisorError::failed(longError.trimmed().right(300))},
        {"a failure without standard error", {1, "lots of output", "", false}, AIProvider::claude,
         AIAdvisorError::failed(QString())},
        {"a tool that could not start", {-1, "", "No such file or directory", false}, AIProvider::claude,
         AIAdvisorError::failed(QStringLiteral("No such file or directory"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AIAdvisorService::judge(c.output, c.provider), c.expected);
    }
}
