/*
 * Converts a login item's kind to its untranslated English text and back.
 */
#include "models/LoginItem.h"

QString LoginItem::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::loginItem:
        return QStringLiteral("Login Item");
    case Kind::launchAgent:
        return QStringLiteral("Launch Agent");
    case Kind::launchDaemon:
        return QStringLiteral("Launch Daemon");
    }
    return {};
}

std::optional<LoginItem::Kind> LoginItem::kindFromRawValue(const QString& raw)
{
    // Comparing with rawValue keeps both directions in step, but a new kind must also join this
    // list.
    for (Kind kind : {Kind::loginItem, Kind::launchAgent, Kind::launchDaemon}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}
