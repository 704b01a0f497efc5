/*
 * Turns the values of the performance inspection into text, in two forms. Raw values are fixed,
 * untranslated words, while titles and error descriptions pass through `Localizable` and so depend
 * on the language. The functions share no state; each works from its argument or from the fields
 * of its object.
 */
#include "models/Performance.h"

#include "models/Localizable.h"

namespace PerformanceStartupDomains {

QString rawValue(PerformanceStartupDomain domain)
{
    switch (domain) {
    case PerformanceStartupDomain::userAgent:
        return QStringLiteral("userAgent");
    case PerformanceStartupDomain::systemAgent:
        return QStringLiteral("systemAgent");
    case PerformanceStartupDomain::systemDaemon:
        return QStringLiteral("systemDaemon");
    }
    // Reached only by a value outside the enumerators. With no `default` above, a compiler can
    // warn when a new domain lacks its case.
    return {};
}

// Gives the English source text as a pointer to a literal, valid for the whole run.
// QT_TRANSLATE_NOOP marks it for extraction without translating it, which is why `title` still
// passes it to `Localizable::tr`.
const char* titleKey(PerformanceStartupDomain domain)
{
    switch (domain) {
    case PerformanceStartupDomain::userAgent:
        return QT_TRANSLATE_NOOP("Localizable", "User agent");
    case PerformanceStartupDomain::systemAgent:
        return QT_TRANSLATE_NOOP("Localizable", "System-wide agent");
    case PerformanceStartupDomain::systemDaemon:
        return QT_TRANSLATE_NOOP("Localizable", "System daemon");
    }
    return "";
}

QString title(PerformanceStartupDomain domain)
{
    return Localizable::tr(titleKey(domain));
}

}  // namespace PerformanceStartupDomains

namespace PerformanceSnapshotKinds {

QString rawValue(PerformanceSnapshot::Kind kind)
{
    switch (kind) {
    case PerformanceSnapshot::Kind::timeMachine:
        return QStringLiteral("timeMachine");
    case PerformanceSnapshot::Kind::systemUpdate:
        return QStringLiteral("systemUpdate");
    case PerformanceSnapshot::Kind::local:
        return QStringLiteral("local");
    }
    return {};
}

QString title(PerformanceSnapshot::Kind kind)
{
    switch (kind) {
    case PerformanceSnapshot::Kind::timeMachine:
        return Localizable::tr("Time Machine");
    case PerformanceSnapshot::Kind::systemUpdate:
        return Localizable::tr("System update");
    case PerformanceSnapshot::Kind::local:
        return Localizable::tr("Local snapshot");
    }
    return {};
}

}  // namespace PerformanceSnapshotKinds

QString PerformanceInspectorError::description() const
{
    switch (kind_) {
    case Kind::timedOut:
        return Localizable::filled(Localizable::tr("%@ did not finish within the allowed time."), {subject_});
    case Kind::commandFailed:
        // An empty detail drops the colon too: status 1 without detail ends in "exited with status
        // 1".
        return Localizable::filled(Localizable::tr("%@ exited with status %d%@"),
                      {subject_, QString::number(status_),
                       detail_.isEmpty() ? QString() : QStringLiteral(": ") + detail_});
    case Kind::invalidPropertyList:
        return Localizable::tr("The launch item is not a property-list dictionary.");
    case Kind::invalidSnapshotIdentifier:
        return Localizable::tr("This snapshot does not have a verified Time Machine timestamp.");
    }
    return {};
}

namespace ProcessResourceSorts {

QString rawValue(ProcessResourceSort sort)
{
    // Whatever is not cpu gives "memory", so a third sort order would need its own branch here and
    // in `fromRawValue`.
    return sort == ProcessResourceSort::cpu ? QStringLiteral("cpu") : QStringLiteral("memory");
}

std::optional<ProcessResourceSort> fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("cpu"))
        return ProcessResourceSort::cpu;
    if (raw == QLatin1String("memory"))
        return ProcessResourceSort::memory;
    return std::nullopt;
}

}  // namespace ProcessResourceSorts

QString ProcessResourceReading::identity() const
{
    // A pid can be reused after its process ends; the start time tells the two apart. The colons
    // keep the unpadded numbers separate: pid 12 started at 3 s and 45 µs gives "12:3:45".
    return QString::number(pid) + u':' + QString::number(startSeconds) + u':' + QString::number(startMicroseconds);
}
