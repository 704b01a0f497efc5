/*
 * Supplies the Apple features page with sample data, a measurement that can be held back, and
 * backup folders on disk. The sheet owns a state bundle and a page built on it, while the options
 * passed in decide what the page can measure or scan. A held measurement shares its flags with the
 * caller, who can release it while the page is waiting. Backups are written under a given home,
 * which a backup service then has to be given too.
 */
#pragma once

#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"
#include "views/Shell/ShellTestSupport.h"
#include "views/AppleFeatures/AppleFeaturesView.h"

#include <QCoreApplication>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

inline AppleStorageItem storageItem(AppleStorageKind kind, const QString& path, AppleStorageItem::Status status,
                                    std::optional<qint64> bytes, qint64 skipped = 0, qint64 inaccessible = 0,
                                    bool reachedLimit = false)
{
    AppleStorageItem item;
    item.kind = kind;
    item.path = path;
    item.status = status;
    item.allocatedBytes = bytes;
    item.skippedCount = skipped;
    item.inaccessibleCount = inaccessible;
    item.reachedLimit = reachedLimit;
    // The count follows from whether a size is known, not from the size: a complete item of 0
    // bytes has 10 scanned entries, and one without a size has 0.
    item.scannedCount = bytes ? 10 : 0;
    return item;
}

// Complete, partial at the entry limit, not found and unavailable.
inline QList<AppleStorageItem> sampleInventory(const QString& root, const QString& home)
{
    using S = AppleStorageItem::Status;
    // The loops item has no size because one entry was inaccessible, while the backups item has a
    // known size of 0. A page has to keep these two cases apart.
    return {
        storageItem(AppleStorageKind::intelligenceModels,
                    root + QStringLiteral("/System/Library/AssetsV2/com_apple_MobileAsset_UAF_FM_GenerativeModels"),
                    S::complete, 3'400'000'000),
        storageItem(AppleStorageKind::screenSavers, root + QStringLiteral("/Library/Application Support/com.apple.idleassetsd"),
                    S::partial, 812'000'000, 2, 1, true),
        storageItem(AppleStorageKind::garageBand, root + QStringLiteral("/Library/Application Support/GarageBand"),
                    S::notPresent, std::nullopt),
        storageItem(AppleStorageKind::appleLoops, root + QStringLiteral("/Library/Audio/Apple Loops"), S::unavailable,
                    std::nullopt, 0, 1),
        storageItem(AppleStorageKind::deviceBackups,
                    home + QStringLiteral("/Library/Application Support/MobileSync/Backup"), S::complete, 0),
    };
}

// A measurement that holds, once started, until released or stopped.
struct GatedMeasure {
    // The flags are shared so that the copies in the closure and the caller's own see the same
    // values, and atomic because the measurement may run on another thread.
    std::shared_ptr<std::atomic<bool>> hold = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    QList<AppleStorageItem> answer;

    AppleFeaturesView::Measure make() const
    {
        // The closure takes its own copy of the answer and keeps the flags alive, so it can
        // outlast this struct.
        return [hold = hold, started = started, answer = answer](const CancelToken& cancel)
                   -> std::optional<QList<AppleStorageItem>> {
            // The start is counted before the wait, so a caller can tell that a measurement is
            // running while it is still held.
            ++*started;
            while (*hold && !cancel.isCancelled())
                QThread::msleep(2);
            // Cancelling wins over release: if both happen, the result is empty and not the
            // answer.
            if (cancel.isCancelled())
                return std::nullopt;
            return answer;
        };
    }
};

// The page on a state object of its own, for the gallery.
class AppleFeaturesSheet : public QWidget {
public:
    AppleFeaturesSheet(const QString& name, AppleFeaturesView::Options options)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/apple-") + name))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new AppleFeaturesView(*bundle_->state, std::move(options), this);
        layout->addWidget(page_);
    }
    // The page works on the bundle's state, and the bundle would be destroyed before the base
    // class deletes the page as its child. The page is therefore deleted first.
    ~AppleFeaturesSheet() override { delete page_; }

    StateBundle& bundle() { return *bundle_; }
    AppleFeaturesView& page() { return *page_; }

private:
    std::unique_ptr<StateBundle> bundle_;
    AppleFeaturesView* page_ = nullptr;
};

// A finished backup named `name` in the backup folder of `home`.
inline QString writeDeviceBackup(const QString& home, const QString& name, qint64 payload)
{
    const QString folder = home + QStringLiteral("/Library/Application Support/MobileSync/Backup/") + name;
    QDir().mkpath(folder + QStringLiteral("/ab"));
    // A file that cannot be opened is skipped without a word, so a failed write shows up only as a
    // backup that lacks it.
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    // One byte is enough for these files: what counts here is that they are present, and a caller
    // can remove one to make the backup unfinished.
    for (const char* file : {"Manifest.plist", "Info.plist", "Manifest.db"})
        write(folder + QLatin1Char('/') + QLatin1String(file), QByteArray("x"));
    write(folder + QStringLiteral("/Status.plist"),
          QByteArray("<plist version=\"1.0\"><dict><key>SnapshotState</key><string>finished</string></dict></plist>"));
    // The payload makes up nearly all of the size when it is large: with 900,000 the other files
    // add three bytes and the short status text.
    write(folder + QStringLiteral("/ab/abcdef"), QByteArray(payload, 'b'));
    return folder;
}
