/*
 * Supplies sample items and a ready-made Developer Junk page for the tests and the gallery, with
 * fakes for the advisor, the confirmation, the folder choice and, by default, the scanning.
 * DevCleanupSheet builds the state first and then the page on top of it. A typical use makes a
 * sheet, calls showScanned() to answer the scan that the page starts by itself, optionally calls
 * advise() to deliver verdicts, and then drives the page or reads what the fakes recorded.
 */
#pragma once

#include "views/Components/FakeConfirmer.h"
#include "support/TestEnvironment.h"
#include "views/Components/AdvisorFixture.h"
#include "views/Components/Confirmer.h"
#include "views/DevCleanup/DevCleanupView.h"
#include "views/design/Components.h"
#include "views/Shell/ShellTestSupport.h"

#include <QVBoxLayout>

// The id is left as DevCleanupItem makes it, so callers read it back from the listed items. An
// empty detail falls back to the build-intermediates text.
inline DevCleanupItem devJunkItem(const QString& name, DevCleanupGroup group, qint64 size, bool regenerates,
                                  QStringList paths, std::optional<QString> udid = std::nullopt,
                                  const QString& detail = {})
{
    DevCleanupItem item;
    item.name = name;
    item.detail = detail.isEmpty() ? QStringLiteral("Build intermediates and indexes — regenerated on next build.")
                                   : detail;
    item.group = group;
    item.size = size;
    item.regenerates = regenerates;
    item.paths = std::move(paths);
    item.simulatorUDID = std::move(udid);
    return item;
}

// One of each kind: two Xcode locations (Archives does not regenerate), a
// package cache, a project artifact and a simulator without a folder.
inline QList<DevCleanupItem> sampleDevJunk(const QString& home)
{
    using G = DevCleanupGroup;
    // Callers pick these by position, from 0 for Derived Data to 4 for the simulator, and expect
    // five in all, so a change of order or count reaches into the tests.
    return {
        devJunkItem(QStringLiteral("Derived Data"), G::xcode, 4'200'000'000, true,
                    {home + QStringLiteral("/Library/Developer/Xcode/DerivedData")}),
        devJunkItem(QStringLiteral("Archives"), G::xcode, 1'800'000'000, false,
                    {home + QStringLiteral("/Library/Developer/Xcode/Archives")}, std::nullopt,
                    QStringLiteral("App archives from Organizer — NOT regenerated. Keep any you may still ship.")),
        devJunkItem(QStringLiteral("npm Cache"), G::packageCaches, 920'000'000, true,
                    {home + QStringLiteral("/.npm/_cacache")}, std::nullopt,
                    QStringLiteral("npm package cache — re-downloaded on install.")),
        devJunkItem(QStringLiteral("app/node_modules"), G::projectArtifacts, 610'000'000, true,
                    {home + QStringLiteral("/Projects/app/node_modules")}, std::nullopt,
                    QStringLiteral("Node dependencies — regenerated with npm/yarn/pnpm install.")),
        devJunkItem(QStringLiteral("iPhone 15 (iOS 17 2)"), G::simulators, 0, false, {},
                    QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A"),
                    QStringLiteral("Unavailable simulator — deleted via simctl. Its runtime is no longer installed.")),
    };
}

// The page on a state object of its own (a fake service unless one is
// given), an advisor on fake tools, a recording confirmer, workspace and
// folder chooser, on the window's backdrop.
class DevCleanupSheet : public Design::AmbientBackdrop {
public:
    explicit DevCleanupSheet(const QString& name, std::unique_ptr<DevCleanupSource> source = nullptr)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/dev-junk-") + name,
                                                AppState::Clock{}, std::move(source))),
          advisor_(std::make_unique<AdvisorFixture>())
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        DevCleanupView::Options options;
        options.workspace = &bundle_->workspace;
        options.advisor = &advisor_->advisor();
        options.confirmer = &confirmer;
        // Reads chosenFolders at the moment of the call, so a test may set it after construction.
        // Left empty it stands for a cancelled chooser: the start folder is recorded but done is
        // not called.
        options.chooseFolders = [this](QWidget*, const QString& start, std::function<void(const QStringList&)> done) {
            chooserStarts.append(start);
            if (!chosenFolders.isEmpty())
                done(chosenFolders);
        };
        page_ = new DevCleanupView(*bundle_->state, std::move(options), this);
        layout->addWidget(page_);
        resize(1100, 760);
    }
    ~DevCleanupSheet() override
    {
        // The page is a child widget, which Qt would delete only after the members are gone, yet
        // it was handed the state, the workspace, the advisor and the confirmer by reference or
        // pointer. So it goes first.
        delete page_;
        advisor_.reset();
    }

    DevCleanupView& page() { return *page_; }
    StateBundle& bundle() { return *bundle_; }
    DevCleanupState& dev() { return bundle_->state->devCleanup(); }
    AdvisorFixture& advisor() { return *advisor_; }

    // The page shown, its automatic scan answered with `items`.
    void showScanned(const QList<DevCleanupItem>& items)
    {
        show();
        flushEvents();
        // The first flush lets the page start its scan. back() needs one to be there, so this
        // suits a sheet whose state is idle and empty.
        bundle_->devCleanup->scans.back().finish(items);
        flushEvents();
    }

    // The advisor's verdicts ("keep", "remove" or "review", with a reason) for
    // `items`, given largest first, as the advisor sends them.
    void advise(const QList<DevCleanupItem>& items, const QList<std::pair<QString, QString>>& verdicts)
    {
        advisor_->lookUp();
        advisor_->advisor().giveConsent(AIProvider::claude);
        advisor_->advisor().ask(AIProvider::claude, DevCleanupView::advisorItems(items), AIAdvisorContext::developer);
        QStringList entries;
        // n is the position in items, so verdicts pair up with items by order. The words go into
        // the JSON unescaped and must hold no quotes or backslashes. Both texts are filled in by
        // one arg() call, so a percent sign in the first is not taken for a placeholder.
        for (qsizetype i = 0; i < verdicts.size(); ++i)
            entries.append(QStringLiteral(R"({"n":%1,"verdict":"%2","reason":"%3"})")
                               .arg(i)
                               .arg(verdicts[i].first, verdicts[i].second));
        advisor_->answer(QStringLiteral(R"({"items":[)") + entries.join(QLatin1Char(',')) + QStringLiteral("]}"));
        flushEvents();
    }

    FakeConfirmer confirmer;
    QStringList chosenFolders;
    QStringList chooserStarts;

private:
    std::unique_ptr<StateBundle> bundle_;
    std::unique_ptr<AdvisorFixture> advisor_;
    DevCleanupView* page_;
};
