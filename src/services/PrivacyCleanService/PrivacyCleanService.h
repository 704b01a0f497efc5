#pragma once

#include "models/PrivacyItem.h"
#include "platform/SerialExecutor.h"
#include "services/PrivacyCleanService/BrowserProfileLock.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CancelToken;
class FileOperations;
class Logger;

// The traces that the current user's browsers keep in the home folder —
// caches, browsing history, cookies, download history, open tabs
// and sessions of Safari, five browsers of the Chromium family and Firefox —
// and their move to the Trash. One item per browser and kind, summed over
// all profiles. Only the fixed candidate paths below are ever looked at or
// moved; nothing else in a browser's folders is touched.
//
// The candidates lie in the places (see Places) of the browsers' folders
// below Home::path() (read afresh by every operation); a browser whose
// folders this system does not have (Safari, Arc on the desktop) is not
// looked for. Every path passes the refusal chain of CleanupGuard
// twice: at scan time a refused path drops its whole item, and at clear
// time each path is checked again just before it is moved.
//
// A browser that runs on its data (its profile lock held by a live process
// of this machine, see BrowserProfileLock) keeps writing to it: its items
// are listed with `browserRunning` set, and a clear leaves them in place
// when the browser runs then (`inUseURLs`).
//
// Operations run one at a time on the service's own thread and never fail.
// Going away never waits for them: a scan ends at once and a clearing
// between two items, on the service's thread.
class PrivacyCleanService {
public:
    using ClearOutcome = PrivacyClearOutcome;
    // The user's exclusion list; called on the service's thread.
    using ExclusionProvider = std::function<QStringList()>;

    // Pointers are not owned and must outlive the service and any run it
    // started; null or empty means the standard object.
    struct Options {
        FileOperations* files = nullptr;  // FileOperations::standard(); listings and the Trash
        Logger* logger = nullptr;         // Logger::shared()
        // The stored "settings.cleaning.excludedPaths" of the standard
        // preferences when empty.
        ExclusionProvider exclusions{};
        // The name a Chromium-family lock gives this machine; the machine's
        // host name when empty. Live processes are read from the system
        // root's "/proc".
        QString hostName{};
    };

    PrivacyCleanService();
    explicit PrivacyCleanService(Options options);
    ~PrivacyCleanService();

    PrivacyCleanService(const PrivacyCleanService&) = delete;
    PrivacyCleanService& operator=(const PrivacyCleanService&) = delete;

    // Safari's items, then each Chromium-family browser's, then Firefox's,
    // each browser's in kind order; at most one item per browser and kind.
    QFuture<QList<PrivacyItem>> scan();
    // Moves every path of every given item to the Trash, whatever the
    // item's `isSelected` says, unless the refusal chain refuses it then or
    // the item's browser runs then.
    QFuture<ClearOutcome> clear(QList<PrivacyItem> items);

    // The default exclusion provider.
    static QStringList storedExclusions();

private:
    struct Draft {
        PrivacyItem::Browser browser;
        PrivacyItem::Kind kind;
        QStringList paths;
    };
    struct ChromiumLayout {
        PrivacyItem::Browser browser;
        QString userData;
        QStringList extraCaches;
    };

    // What the work uses. Each run shares it, so that a run the service no
    // longer waits for never reaches into the service.
    struct Work {
        FileOperations& files_;
        Logger& logger_;
        ExclusionProvider exclusions_;
        BrowserProfileLock::Host host_;

        QList<PrivacyItem> scanNow(const CancelToken& cancel) const;
        ClearOutcome clearNow(const QList<PrivacyItem>& items, const CancelToken& cancel) const;

        void safariItems(const QString& home, QList<Draft>& drafts) const;
        void chromiumItems(const ChromiumLayout& layout, QList<Draft>& drafts) const;
        QStringList chromiumProfiles(const QString& userData) const;
        void firefoxItems(const QString& home, QList<Draft>& drafts) const;
        QStringList firefoxProfiles(const QString& profilesFolder) const;
        // Whether `browser` runs on its data in `home` now.
        bool isRunning(PrivacyItem::Browser browser, const QString& home) const;
    };

    static QList<ChromiumLayout> chromiumLayouts(const QString& home);
    static std::optional<QString> firefoxProfilesFolder(const QString& home);
    // At most one draft: the candidates that exist, in order; none when no
    // candidate exists.
    static void appendItem(QList<Draft>& drafts, PrivacyItem::Browser browser, PrivacyItem::Kind kind,
                           const QStringList& candidates);

    std::shared_ptr<const Work> work_;
    // Last: destroyed first. Going away stops a running scan or clearing
    // (between two items) and does not wait for it.
    SerialExecutor executor_;
};
