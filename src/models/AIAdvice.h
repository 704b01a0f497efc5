#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The AI command-line tools the advisor can drive, in the order of the
// provider menu.
enum class AIProvider { claude, codex };

namespace AIProviders {
QList<AIProvider> allCases();
// The executable's name: "claude", "codex".
QString rawValue(AIProvider provider);
std::optional<AIProvider> fromRawValue(const QString& raw);
// "Claude", "Codex".
QString displayName(AIProvider provider);
// The AI service behind the tool, named in the consent text: "Anthropic", "OpenAI".
QString serviceName(AIProvider provider);
// The preference that records the user's consent: "AIAdvisor.Consent.<raw value>".
QString consentKey(AIProvider provider);
}  // namespace AIProviders

inline size_t qHash(AIProvider provider, size_t seed = 0) noexcept
{
    return ::qHash(int(provider), seed);
}

// The page that asks; it picks the prompt's paragraph and the chip's wording.
enum class AIAdvisorContext { cleanup, developer, browserPrivacy, systemPrivacy, malware };

// What the AI said about one item.
struct AIAdvice {
    enum class Verdict { remove, keep, review };

    Verdict verdict = Verdict::review;
    QString reason;  // at most 160 characters, may be empty

    friend bool operator==(const AIAdvice&, const AIAdvice&) = default;
};

namespace AIAdviceVerdicts {
// "remove", "keep", "review".
QString rawValue(AIAdvice::Verdict verdict);
std::optional<AIAdvice::Verdict> fromRawValue(const QString& raw);
}  // namespace AIAdviceVerdicts

// One row that a page may send to the tool. Only names, paths, sizes, dates
// and short notes are ever sent, never file contents.
struct AIAdvisorItem {
    QUuid id;  // the page's own row; advice comes back under it
    QString name;
    std::optional<QString> detail;  // a free explanation, sent as the note
    std::optional<QString> path;    // absolute
    qint64 size = 0;
    QString group;  // the row's category or kind label
    std::optional<QDateTime> modified;

    friend bool operator==(const AIAdvisorItem&, const AIAdvisorItem&) = default;
};

// Why a request gave no advice.
struct AIAdvisorError {
    enum class Kind {
        notSignedIn,      // the tool failed and says it is not signed in (`provider`)
        failed,           // the tool failed otherwise; `text` is the tail of its standard error
        noProvider,       // the tool's executable was not found
        timedOut,         // the watchdog stopped the tool
        unreadableReply,  // the tool ended normally but gave no usable advice
        other,            // anything else (the working folder); `text` is its description
    };

    Kind kind = Kind::other;
    AIProvider provider = AIProvider::claude;  // meaningful for `notSignedIn` only
    QString text;                              // for `failed` and `other`

    static AIAdvisorError notSignedIn(AIProvider provider) { return {Kind::notSignedIn, provider, {}}; }
    static AIAdvisorError failed(QString text) { return {Kind::failed, AIProvider::claude, std::move(text)}; }
    static AIAdvisorError noProvider() { return {Kind::noProvider, AIProvider::claude, {}}; }
    static AIAdvisorError timedOut() { return {Kind::timedOut, AIProvider::claude, {}}; }
    static AIAdvisorError unreadableReply() { return {Kind::unreadableReply, AIProvider::claude, {}}; }
    static AIAdvisorError other(QString description) { return {Kind::other, AIProvider::claude, std::move(description)}; }

    friend bool operator==(const AIAdvisorError&, const AIAdvisorError&) = default;
};
