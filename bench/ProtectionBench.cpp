// Runs the real protection audit with its standard tool runner and XProtect
// inspection, and prints one JSON object:
//
//   sorvane_protection_bench
//
//   {"findings": [{"check", "status", "detail", "version"}, ...five],
//    "checkedAt": "<ISO 8601>", "seconds": <wall time of the run>}
//
// The tools and the XProtect bundles come from SORVANE_SYSTEM_ROOT, as the
// program reads them; `version` is null where a finding has none.

#include "JsonText.h"
#include "services/ProtectionAudit/ProtectionAudit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 1) {
        std::fputs("usage: sorvane_protection_bench\n", stderr);
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    const ProtectionSnapshot snapshot = ProtectionAudit().run();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    QJsonArray findings;
    for (const ProtectionFinding& finding : snapshot.findings) {
        findings.append(QJsonObject{
            {QStringLiteral("check"), ProtectionChecks::rawValue(finding.check)},
            {QStringLiteral("status"), ProtectionStatuses::rawValue(finding.status)},
            {QStringLiteral("detail"), finding.detail},
            {QStringLiteral("version"), finding.version ? QJsonValue(*finding.version) : QJsonValue(QJsonValue::Null)},
        });
    }
    const QJsonObject output{
        {QStringLiteral("findings"), findings},
        {QStringLiteral("checkedAt"), snapshot.checkedAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("seconds"), seconds},
    };
    JsonText::printLine(output);
    return 0;
}
