#pragma once

// For test programs that link the logic layer: the lines written through
// Logger::shared() from the moment a capture is made.

#include "logic/utilities/Logger.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>

class LogCapture {
public:
    // Lines still on their way to the logger's list are let in first, so
    // they are not taken for this capture's.
    LogCapture() : start_((QCoreApplication::processEvents(), Logger::shared().entries().size())) {}

    QList<LogEntry> entries() const
    {
        QCoreApplication::processEvents();
        return Logger::shared().entries().mid(start_);
    }

    // The messages, optionally only those of one source.
    QStringList messages(const QString& source = {}) const
    {
        QStringList result;
        for (const LogEntry& entry : entries()) {
            if (source.isEmpty() || entry.source == source)
                result.append(entry.message);
        }
        return result;
    }

private:
    qsizetype start_;
};
