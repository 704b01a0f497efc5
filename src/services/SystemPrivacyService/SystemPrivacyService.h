#pragma once

#include "models/SystemPrivacyItem.h"
#include "platform/SerialExecutor.h"
#include "platform/TerminationGrace.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CancelToken;
class Clipboard;
class FileOperations;
class Logger;

// The traces that the operating system and the shell keep for the current
// user — recent-items lists, the thumbnail cache, saved window state, shell
// history, the download quarantine history and the clipboard — and their
// clearing, each kind in its own way: files go to the Trash behind
// CleanupGuard, the thumbnail cache is reset by "/usr/bin/qlmanage -r cache"
// (under the system root), the clipboard is emptied.
//
// The candidates are the places (see Places) of their macOS locations under
// Home::path(): on the desktop the list of recently used files
// ("recently-used.xbel") and the command histories of the shells and tools
// (Places::historyFiles); saved window state and the quarantine history have
// no place there. The thumbnail item is the desktop's thumbnail caches
// (Places::thumbnailCacheFolders), measured and moved to the Trash like the
// other traces; no tool runs.
//
// Operations run one at a time on the service's own thread and never fail.
class SystemPrivacyService {
public:
    using ClearOutcome = SystemPrivacyClearOutcome;
    using ExclusionProvider = std::function<QStringList()>;
    // The per-user cache folder, or none.
    using CacheFolderProvider = std::function<std::optional<QString>()>;

    static constexpr std::chrono::seconds defaultQlmanageTimeout{60};

    // Pointers are not owned and must outlive the service and any run it
    // started; null or empty means the standard object.
    struct Options {
        FileOperations* files = nullptr;  // FileOperations::standard(); listings and the Trash
        Logger* logger = nullptr;         // Logger::shared()
        Clipboard* clipboard = nullptr;   // Clipboard::standard()
        // The stored "settings.cleaning.excludedPaths" of the standard
        // preferences when empty.
        ExclusionProvider exclusions{};
        // None when empty (no counterpart here).
        CacheFolderProvider userCacheFolder{};
        // How long `qlmanage` may run; at the limit it is stopped and the
        // reset fails.
        std::chrono::nanoseconds qlmanageTimeout = defaultQlmanageTimeout;
        ChildProcess::TerminationGrace grace{};
    };

    SystemPrivacyService();
    explicit SystemPrivacyService(Options options);
    ~SystemPrivacyService();

    SystemPrivacyService(const SystemPrivacyService&) = delete;
    SystemPrivacyService& operator=(const SystemPrivacyService&) = delete;

    // At most one item per kind, in kind order; the thumbnail-cache and the
    // clipboard item on every scan unless the guard refuses the cache folder.
    QFuture<QList<SystemPrivacyItem>> scan();
    // Clears every given item (whatever its `isSelected` says).
    QFuture<ClearOutcome> clear(QList<SystemPrivacyItem> items);

    // "—" for the clipboard; else the size in the file style of the byte
    // formatter.
    static QString formattedSize(const SystemPrivacyItem& item);
    // The default exclusion provider.
    static QStringList storedExclusions();

private:
    struct Draft {
        SystemPrivacyItem::Kind kind;
        QStringList paths;
    };

    // What the work uses. Each run shares it, so that a run the service no
    // longer waits for never reaches into the service.
    struct Work {
        FileOperations& files_;
        Logger& logger_;
        Clipboard& clipboard_;
        ExclusionProvider exclusions_;
        CacheFolderProvider userCacheFolder_;
        std::chrono::nanoseconds qlmanageTimeout_;
        ChildProcess::TerminationGrace grace_;

        QList<SystemPrivacyItem> scanNow(const CancelToken& cancel) const;
        ClearOutcome clearNow(const QList<SystemPrivacyItem>& items, const CancelToken& cancel) const;

        QStringList recentItemsPaths(const QString& home) const;
        QStringList savedAppStatePaths(const QString& home) const;
        std::optional<QString> quickLookCacheDir() const;
        void appendQuickLook(QList<Draft>& drafts, const QString& home) const;
        bool trashPaths(const QStringList& paths, qint64& freed, const QString& home, const CancelToken& cancel) const;
        bool resetQuickLookCache(const CancelToken& cancel) const;
    };

    static QStringList shellHistoryPaths(const QString& home);
    static QStringList quarantinePaths(const QString& home);
    static void appendIfPresent(QList<Draft>& drafts, SystemPrivacyItem::Kind kind, const QStringList& candidates);

    std::shared_ptr<const Work> work_;
    // Last: destroyed first. Going away stops a running `qlmanage` and does
    // not wait for it; a clearing ends between two items.
    SerialExecutor executor_;
};
