/*
 * Turns the advisor's providers and verdicts into fixed strings and reads them back. Both readers
 * try each listed case and compare its rawValue with the text, so a spelling stands in one place
 * and must match exactly, case included. The consent key is built from the same raw value, while
 * the display and service names are separate tables.
 */
#include "models/AIAdvice.h"

namespace AIProviders {

QList<AIProvider> allCases()
{
    return {AIProvider::claude, AIProvider::codex};
}

QString rawValue(AIProvider provider)
{
    switch (provider) {
    case AIProvider::claude:
        return QStringLiteral("claude");
    case AIProvider::codex:
        return QStringLiteral("codex");
    }
    return {};
}

std::optional<AIProvider> fromRawValue(const QString& raw)
{
    for (const AIProvider provider : allCases())
        if (rawValue(provider) == raw)
            return provider;
    return std::nullopt;
}

QString displayName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::claude:
        return QStringLiteral("Claude");
    case AIProvider::codex:
        return QStringLiteral("Codex");
    }
    return {};
}

QString serviceName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::claude:
        return QStringLiteral("Anthropic");
    case AIProvider::codex:
        return QStringLiteral("OpenAI");
    }
    return {};
}

QString consentKey(AIProvider provider)
{
    // Codex gives "AIAdvisor.Consent.codex". Changing a raw value therefore also moves the key,
    // and a consent recorded under the old one is no longer found.
    return QStringLiteral("AIAdvisor.Consent.") + rawValue(provider);
}

}  // namespace AIProviders

namespace AIAdviceVerdicts {

QString rawValue(AIAdvice::Verdict verdict)
{
    switch (verdict) {
    case AIAdvice::Verdict::remove:
        return QStringLiteral("remove");
    case AIAdvice::Verdict::keep:
        return QStringLiteral("keep");
    case AIAdvice::Verdict::review:
        return QStringLiteral("review");
    }
    return {};
}

std::optional<AIAdvice::Verdict> fromRawValue(const QString& raw)
{
    // A new verdict must be added to this list too, or its text reads as none.
    for (const AIAdvice::Verdict verdict : {AIAdvice::Verdict::remove, AIAdvice::Verdict::keep, AIAdvice::Verdict::review})
        if (rawValue(verdict) == raw)
            return verdict;
    return std::nullopt;
}

}  // namespace AIAdviceVerdicts
