// Lists the login items of a home folder with the real service, applies
// operations to listed items and lists again, printing one JSON object:
//
//   sorvane_login_items_bench <home> [--enable <path> | --disable <path> | --remove <path>]...
//
// HOME is set to <home>; the system folders and launchctl come from
// SORVANE_SYSTEM_ROOT and the program's autostart entry from XDG_CONFIG_HOME,
// as the program reads them. Each operation acts on the first item of the
// first listing whose path is the given one; `enabled` in a success is the
// state now in force.

#include "services/LoginItemsService/LoginItemsService.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonArray listing(const QList<LoginItem>& items)
{
    QJsonArray array;
    for (const LoginItem& item : items) {
        array.append(QJsonObject{
            {QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), item.name},
            {QStringLiteral("path"), optionalText(item.path)},
            {QStringLiteral("bundleIdentifier"), optionalText(item.bundleIdentifier)},
            {QStringLiteral("label"), item.label},
            {QStringLiteral("kind"), LoginItem::rawValue(item.kind)},
            {QStringLiteral("isEnabled"), item.isEnabled},
            {QStringLiteral("isProtected"), item.isProtected},
        });
    }
    return array;
}

QJsonObject failure(const QString& message)
{
    return {{QStringLiteral("result"), QStringLiteral("failure")}, {QStringLiteral("message"), message}};
}

int usage()
{
    std::fputs("usage: sorvane_login_items_bench <home> [--enable <path> | --disable <path> | --remove <path>]...\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() % 2 != 1)
        return usage();
    struct Operation {
        QString verb;
        QString path;
    };
    QList<Operation> operations;
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        const QString& verb = arguments.at(i);
        if (verb != QStringLiteral("--enable") && verb != QStringLiteral("--disable") && verb != QStringLiteral("--remove"))
            return usage();
        operations.append({verb.mid(2), arguments.at(i + 1)});
    }
    qputenv("HOME", QFile::encodeName(arguments.first()));

    LoginItemsService service;
    const QList<LoginItem> first = service.loadLoginItems().result();
    QJsonArray results;
    for (const Operation& operation : operations) {
        const auto found = std::find_if(first.begin(), first.end(),
                                        [&](const LoginItem& item) { return item.path == operation.path; });
        if (found == first.end()) {
            results.append(failure(QStringLiteral("No listed item has this path.")));
            continue;
        }
        if (operation.verb == QStringLiteral("remove")) {
            const LoginItemsService::RemovalResult result = service.remove(*found).result();
            if (const auto* failed = std::get_if<LoginItemsService::Failure>(&result))
                results.append(failure(failed->message));
            else
                results.append(QJsonObject{{QStringLiteral("result"), QStringLiteral("removed")}});
            continue;
        }
        const LoginItemsService::ToggleResult result =
            service.setEnabled(*found, operation.verb == QStringLiteral("enable")).result();
        if (const auto* failed = std::get_if<LoginItemsService::Failure>(&result))
            results.append(failure(failed->message));
        else
            results.append(QJsonObject{{QStringLiteral("result"), QStringLiteral("success")},
                                       {QStringLiteral("enabled"), std::get<LoginItemsService::Toggled>(result).enabled}});
    }
    const QList<LoginItem> after = service.loadLoginItems().result();

    const QJsonObject report{{QStringLiteral("items"), listing(first)},
                             {QStringLiteral("results"), results},
                             {QStringLiteral("after"), listing(after)}};
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}
