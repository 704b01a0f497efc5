#pragma once

#include "logic/utilities/Logger.h"
#include "platform/Preferences.h"
#include "platform/SystemLog.h"
#include "services/CleaningEngine/CleaningEngine.h"
#include "support/Fixture.h"

#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <memory>
#include <vector>

// What the engine logs, as the system log would receive it.
class RecordingSystemLog : public SystemLog {
public:
    struct Record {
        LogLevel level;
        QString message;
    };

    void write(LogLevel level, const QString&, const QString& message) override
    {
        {
            QMutexLocker lock(&mutex_);
            records_.append({level, message});
        }
        if (onWrite)
            onWrite(message);
    }

    // Called with every message as it is written, on the writer's thread;
    // set it before the work starts.
    std::function<void(const QString&)> onWrite;

    QList<Record> records() const
    {
        QMutexLocker lock(&mutex_);
        return records_;
    }

    QStringList messages(LogLevel level) const
    {
        QStringList out;
        for (const Record& record : records()) {
            if (record.level == level)
                out.append(record.message);
        }
        return out;
    }

private:
    mutable QMutex mutex_;
    QList<Record> records_;
};

// A fixture home and system root, an exclusion store of the test's own and a
// recording logger; engines made here use all three.
class CleaningEngineTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
        logger = std::make_unique<Logger>(systemLog, QStringLiteral("com.sorvane.tests"));
    }

    CleaningEngine::Options options()
    {
        CleaningEngine::Options o;
        o.preferences = preferences.get();
        o.logger = logger.get();
        o.grace = {std::chrono::milliseconds(200), std::chrono::milliseconds(400)};
        return o;
    }

    std::unique_ptr<CleaningEngine> makeEngine(FileOperations& files = FileOperations::standard())
    {
        auto o = options();
        o.files = &files;
        return std::make_unique<CleaningEngine>(home(), o);
    }

    // Runs one clean to its end; the progress values land in `progress`.
    CleaningEngine::CleaningResult clean(CleaningEngine& engine, const QList<CleanableItem>& items)
    {
        progress.clear();
        auto future = engine.cleanItems(items, [this](double value) {
            QMutexLocker lock(&progressMutex);
            progress.push_back(value);
        });
        future.waitForFinished();
        return future.result();
    }

    CleaningEngine::CleaningResult clean(const QList<CleanableItem>& items,
                                         FileOperations& files = FileOperations::standard())
    {
        auto engine = makeEngine(files);
        return clean(*engine, items);
    }

    static CleanableItem item(const QString& path, CleaningCategory category = CleaningCategory::userCache,
                              qint64 size = 100, const QString& name = QStringLiteral("Item"))
    {
        return CleanableItem::make(name, path, size, category, true);
    }

    QString h(const char* suffix) const { return home() + QString::fromUtf8(suffix); }
    QString sys(const char* location) const { return systemRoot() + QString::fromUtf8(location); }

    RecordingSystemLog systemLog;
    std::unique_ptr<Logger> logger;
    std::unique_ptr<Preferences> preferences;
    QMutex progressMutex;
    std::vector<double> progress;
};
