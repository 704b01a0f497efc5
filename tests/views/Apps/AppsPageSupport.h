#pragma once

#include "views/Components/FakeConfirmer.h"
#include "platform/SystemRoot.h"
#include "support/TestEnvironment.h"
#include "views/Apps/AppListView.h"
#include "views/Components/Confirmer.h"
#include "views/Components/PathSizes.h"
#include "views/design/Components.h"
#include "views/Shell/ShellTestSupport.h"

#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QVBoxLayout>

// Sizes by path, answered off the GUI thread. While `held` is set, every
// measurement waits until the test releases it.
class FakeSizes {
public:
    AppFilesView::SizeOf function()
    {
        return [this](const QString& path, const CancelToken&) -> std::optional<qint64> {
            if (held.load())
                gate.acquire();
            QMutexLocker lock(&mutex);
            ++measured;
            return sizes.contains(path) ? std::optional(sizes.value(path)) : std::nullopt;
        };
    }
    void set(const QString& path, qint64 bytes)
    {
        QMutexLocker lock(&mutex);
        sizes.insert(path, bytes);
    }
    int measuredCount()
    {
        QMutexLocker lock(&mutex);
        return measured;
    }

    QMutex mutex;
    QHash<QString, qint64> sizes;
    int measured = 0;
    std::atomic<bool> held{false};
    QSemaphore gate;
};

// The uninstaller's page on a state object of its own, on the window's backdrop.
class AppsSheet : public Design::AmbientBackdrop {
public:
    explicit AppsSheet(const QString& name)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/apps-") + name))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new AppListView(*bundle_->state,
                                {.workspace = &bundle_->workspace, .confirmer = &confirmer, .sizeOf = sizes.function()},
                                this);
        layout->addWidget(page_);
    }
    ~AppsSheet() override
    {
        sizes.held = false;
        sizes.gate.release(1000);
        delete page_;
        // A measuring job the page dropped may still be inside `sizes`,
        // which goes with this sheet: let it end first.
        PathSizes::pool().waitForDone(10000);
    }

    AppListView& page() { return *page_; }
    StateBundle& bundle() { return *bundle_; }
    AppState& state() { return *bundle_->state; }

    // Lists `apps` and waits for the listing.
    void list(const QList<InstalledApp>& apps)
    {
        bundle_->appFiles.installed = apps;
        state().loadInstalledApps();
        [[maybe_unused]] const bool listed = QTest::qWaitFor([&] { return !state().isLoadingApps(); }, 10000);
        flushEvents();
    }

    // Chooses `app` as the table does and answers its search with `found`.
    void choose(const InstalledApp& app, const QStringList& found)
    {
        state().setSelectedApp(app);
        state().scanForAppFiles(app);
        bundle_->appFiles.searches.back().done(QSet<QString>(found.begin(), found.end()));
        flushEvents();
    }

    FakeConfirmer confirmer;
    FakeSizes sizes;

private:
    std::unique_ptr<StateBundle> bundle_;
    AppListView* page_;
};

inline QList<InstalledApp> sampleApps()
{
    const QString apps = SystemRoot::resolve(QStringLiteral("/Applications"));
    return {
        makeApp(QStringLiteral("Example Editor"), apps + QStringLiteral("/Example Editor.app"),
                QStringLiteral("com.example.editor"), 182'400'000),
        makeApp(QStringLiteral("Notion"), apps + QStringLiteral("/Notion.app"), QStringLiteral("notion.id"),
                512'300'000),
        makeApp(QStringLiteral("app 10"), apps + QStringLiteral("/app 10.app"), QStringLiteral("org.sample.ten"),
                4'100'000),
        makeApp(QStringLiteral("App 2"), apps + QStringLiteral("/App 2.app"), QStringLiteral("org.sample.two"),
                96'000'000),
        makeApp(QStringLiteral("Zeta Mail"), apps + QStringLiteral("/Zeta Mail.app"), QStringLiteral("com.zeta.mail"),
                1'250'000'000),
    };
}

// What a search finds for Notion: its bundle, Library files in five groups
// and two look-alikes outside the Library.
inline QStringList notionFiles(const InstalledApp& notion, const QString& home)
{
    const QString library = home + QStringLiteral("/Library");
    return {
        notion.path,
        library + QStringLiteral("/Application Support/Notion"),
        library + QStringLiteral("/Caches/notion.id"),
        library + QStringLiteral("/Caches/notion.id.ShipIt"),
        library + QStringLiteral("/Preferences/notion.id.plist"),
        library + QStringLiteral("/Logs/Notion"),
        library + QStringLiteral("/Saved Application State/notion.id.savedState"),
        home + QStringLiteral("/Documents/Notion export"),
        SystemRoot::resolve(QStringLiteral("/Applications/Notion Calendar.app")),
    };
}
