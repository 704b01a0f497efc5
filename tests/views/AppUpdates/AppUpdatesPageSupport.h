/*
 * Gives the app updates tests and gallery a page that runs without Homebrew, dialogs or the real
 * time. The fake brew answers from files in a folder, which the caller fills with documents before
 * a check or an upgrade. The sheet joins state, updater, confirmer and page, with fixed clocks for
 * updater and page. Flows finish through the event loop, so callers wait for them with finishFlow
 * before they look at the page.
 */
#pragma once

#include "platform/SystemRoot.h"
#include "services/ApplicationUpdater/ApplicationUpdater.h"
#include "support/Fixture.h"
#include "support/TestEnvironment.h"
#include "views/Components/Confirmer.h"
#include "views/AppUpdates/AppUpdatesView.h"
#include "views/design/Components.h"
#include "views/Shell/ShellTestSupport.h"

#include <QFile>
#include <QVBoxLayout>

// A brew at "/opt/homebrew/bin/brew" under the system root that lists
// `<folder>/outdated.json`, describes with `<folder>/info.json` and, on an
// upgrade, puts `<folder>/after-upgrade.json` in place of the list; with
// `<folder>/outdated-fails` the listing fails.
inline void writeFakeBrew(const QString& folder)
{
    Fixture::makeDir(folder);
    // The folder replaces the one %1 and stands in single quotes in the shell, so its path must
    // not contain a single quote. An upgrade moves the second list over the first, so it changes
    // the list once.
    Fixture::writeExecutable(SystemRoot::resolve(QStringLiteral("/opt/homebrew/bin/brew")),
                             QString::fromUtf8(R"SH(D='%1'
case "$1" in
outdated)
  if [ -e "$D/outdated-fails" ]; then echo 'Error: Homebrew could not reach its sources.' >&2; exit 1; fi
  cat "$D/outdated.json" ;;
info) [ -e "$D/info.json" ] && cat "$D/info.json" ;;
upgrade) [ -e "$D/after-upgrade.json" ] && mv "$D/after-upgrade.json" "$D/outdated.json" ;;
esac
)SH")
                                 .arg(folder)
                                 .toUtf8());
}

// The JSON is put together as text with no escaping, so tokens and versions must hold no quotes or
// backslashes. Versions 1.0 and 1.1 are joined with "," and become ["1.0","1.1"]; an empty list
// becomes [""].
inline QByteArray outdatedDocument(const QList<ManagedAppUpdate>& updates)
{
    QStringList casks;
    for (const ManagedAppUpdate& u : updates)
        casks.append(QStringLiteral(R"({"name":"%1","installed_versions":["%2"],"current_version":"%3","pinned":%4})")
                         .arg(u.token, u.installedVersions.join(QStringLiteral("\",\"")), u.currentVersion,
                              u.isPinned ? QStringLiteral("true") : QStringLiteral("false")));
    return (QStringLiteral(R"({"casks":[)") + casks.join(QLatin1Char(',')) + QStringLiteral("]}")).toUtf8();
}

// Answers when the test says; remembers what it was asked.
class UpgradeConfirmer : public Confirmer {
public:
    // The answer is kept instead of called, so a test can look at the page while the question is
    // open. A second question replaces a pending one.
    void ask(QWidget*, const Question& question, std::function<void(bool)> answer) override
    {
        ++asked;
        last = question;
        pending = std::move(answer);
    }
    void answer(bool confirmed)
    {
        // The callback is taken out before it runs, so a new question asked from inside it is not
        // wiped afterwards. Without a pending question the call throws std::bad_function_call.
        auto done = std::move(pending);
        pending = nullptr;
        done(confirmed);
    }
    int asked = 0;
    Question last;
    std::function<void(bool)> pending;
};

inline void finishFlow(QFuture<void> flow)
{
    // There is no time limit: a flow that does not finish keeps the caller here.
    while (!flow.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    flushEvents();
}

// The page on a state object and an updater of its own.
class AppUpdatesSheet : public Design::AmbientBackdrop {
public:
    explicit AppUpdatesSheet(const QString& name)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/app-updates-") + name))
    {
        updater_ = std::make_unique<ApplicationUpdater>(ApplicationUpdater::Options{
            .workspace = &bundle_->workspace, .clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC); }});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The page's clock stands at 9:25 and the updater's at 9:00, so a check reads as 25
        // minutes old.
        page_ = new AppUpdatesView(*bundle_->state,
                                   {.updater = updater_.get(), .confirmer = &confirmer_,
                                    .clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(9, 25), Qt::UTC); }},
                                   this);
        layout->addWidget(page_);
    }
    // The page uses the state, updater and confirmer, and these members go before the base class
    // deletes its child widgets. Deleting the page here makes it go first.
    ~AppUpdatesSheet() override { delete page_; }

    AppUpdatesView& page() { return *page_; }
    ApplicationUpdater& updater() { return *updater_; }
    StateBundle& bundle() { return *bundle_; }
    UpgradeConfirmer& confirmer() { return confirmer_; }

private:
    UpgradeConfirmer confirmer_;
    // The updater points into the bundle's workspace, so the bundle is declared before it and
    // destroyed after it.
    std::unique_ptr<StateBundle> bundle_;
    std::unique_ptr<ApplicationUpdater> updater_;
    AppUpdatesView* page_;
};
