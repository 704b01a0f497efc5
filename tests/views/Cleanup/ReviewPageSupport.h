#pragma once

#include "support/FakeWorkspace.h"
#include "support/Fixture.h"
#include "views/Cleanup/CategoryDetailView.h"
#include "views/Components/AdvisorFixture.h"
#include "views/Shell/ShellTestSupport.h"

#include <memory>

// The review page's "now": the ages of fixture items are measured from here.
inline QDateTime reviewNow()
{
    return QDateTime(QDate(2024, 5, 1), QTime(9, 30));
}

// A dated item of the user's caches, preselected unless said otherwise.
inline CleanableItem cacheItem(const QString& name, qint64 size, std::optional<QDateTime> modified = std::nullopt,
                               bool preselected = true, std::optional<QString> path = std::nullopt)
{
    return CleanableItem::make(name, path.value_or(Home::path() + QStringLiteral("/Library/Caches/") + name), size,
                               CleaningCategory::userCache, preselected, std::move(modified));
}

// A state object on fakes, an advisor on fake tools, a recording workspace,
// and the review page built over them.
class ReviewPageTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        bundle = std::make_unique<StateBundle>(scratch() + QStringLiteral("/state"));
        advisor = std::make_unique<AdvisorFixture>();
    }

    void TearDown() override
    {
        page.reset();
        advisor.reset();
        bundle.reset();
        FixtureTest::TearDown();
    }

    // Scans with these items in the user's caches (and nothing elsewhere).
    void scan(const QList<CleanableItem>& items, CleaningCategory category = CleaningCategory::userCache)
    {
        bundle->scanWith({{category, items}});
    }

    CategoryDetailView& open(CleaningCategory category = CleaningCategory::userCache)
    {
        CategoryDetailView::Options options;
        options.advisor = &advisor->advisor();
        options.workspace = &workspace;
        options.clock = [] { return reviewNow(); };
        page = std::make_unique<CategoryDetailView>(*bundle->state, category, std::move(options));
        page->resize(1100, 760);
        page->show();
        flushEvents();
        return *page;
    }

    AppState& state() { return *bundle->state; }

    std::unique_ptr<StateBundle> bundle;
    std::unique_ptr<AdvisorFixture> advisor;
    FakeWorkspace workspace;
    std::unique_ptr<CategoryDetailView> page;
};
