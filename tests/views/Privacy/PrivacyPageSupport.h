/*
 * Sets up privacy pages for tests and gallery pages, each on a state bundle of its own, and
 * supplies scripted advisor verdicts and sample items. PrivacySheet owns the bundle, the advisor
 * and the confirmer that its page refers to, so the page has to go before they do. PrivacyPageTest
 * builds one hidden sheet per test; openWith then shows it, expects the page to have asked for one
 * scan and finishes that scan with the given items.
 */
#pragma once

#include "support/Fixture.h"
#include "support/TestEnvironment.h"
#include "views/Components/AdvisorFixture.h"
#include "views/Components/Confirmer.h"
#include "views/Components/FakeConfirmer.h"
#include "views/Privacy/PrivacyCleanView.h"
#include "views/Privacy/PrivacyPageParts.h"
#include "views/SystemPrivacy/SystemPrivacyView.h"
#include "views/design/Components.h"
#include "views/Shell/ShellTestSupport.h"

#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <memory>

// Gives the advisor's verdicts for `items` (the verdicts in the items' order):
// the items are sent largest first, which is the order given here.
template <typename Item>
void advise(AdvisorFixture& fixture, const QList<Item>& items, const QStringList& verdicts, AIAdvisorContext context)
{
    QList<AIAdvisorItem> sent;
    QString reply = QStringLiteral(R"({"items":[)");
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Sizes fall by one from 1,000,000 (then 999,999 and so on), so sorting largest first
        // keeps the given order and each "n" in the reply still names the same item.
        sent.append(AIAdvisorItem{items[i].id, items[i].displayName, {}, {}, qint64(1'000'000 - i), QStringLiteral("g"), {}});
        // A comma goes before each entry but the first. A list of verdicts shorter than the items
        // gives the rest an empty verdict, as value() returns an empty string past the end.
        reply += QStringLiteral(R"(%1{"n":%2,"verdict":"%3","reason":"%4"})")
                     .arg(i ? QStringLiteral(",") : QString())
                     .arg(i)
                     .arg(verdicts.value(i), verdicts.value(i) == QStringLiteral("keep") ? QStringLiteral("Still in use.")
                                                                                        : QString());
    }
    reply += QStringLiteral("]}");
    fixture.advisor().giveConsent(AIProvider::claude);
    fixture.advisor().ask(AIProvider::claude, sent, context);
    fixture.answer(reply);
}

// A page on a state object of its own, on the window's backdrop.
template <typename View>
class PrivacySheet : public Design::AmbientBackdrop {
public:
    // The name ends the path of the state folder, so sheets alive at the same time need different
    // names to keep their folders apart.
    explicit PrivacySheet(const QString& name)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/privacy-") + name)),
          advisor_(QList<AIProvider>{AIProvider::claude})
    {
        advisor_.lookUp();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new View(*bundle_->state, {.advisor = &advisor_.advisor(), .confirmer = &confirmer_}, this);
        layout->addWidget(page_);
    }
    // Members are destroyed before the QWidget base deletes its children, so without this the page
    // would outlive the state, advisor and confirmer it was given.
    ~PrivacySheet() override { delete page_; }

    // A new page on the same state object, as the window builds one on every visit.
    View& reopen()
    {
        // The old page goes first, which also takes it out of the layout. References obtained from
        // page() before this call dangle afterwards.
        delete page_;
        page_ = new View(*bundle_->state, {.advisor = &advisor_.advisor(), .confirmer = &confirmer_}, this);
        layout()->addWidget(page_);
        return *page_;
    }

    View& page() { return *page_; }
    StateBundle& bundle() { return *bundle_; }
    AdvisorFixture& advisor() { return advisor_; }
    FakeConfirmer& confirmer() { return confirmer_; }

private:
    std::unique_ptr<StateBundle> bundle_;
    AdvisorFixture advisor_;
    FakeConfirmer confirmer_;
    View* page_;
};

// A privacy page on screen: `Source` is the fake service of the page's
// scan, reached in the state bundle through `source`.
template <typename View, typename Item, typename Source, Source* StateBundle::*source>
class PrivacyPageTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        sheet = std::make_unique<PrivacySheet<View>>(name());
        sheet->setAttribute(Qt::WA_DontShowOnScreen);
        sheet->resize(1200, 800);
    }
    void TearDown() override
    {
        sheet.reset();
        FixtureTest::TearDown();
    }

    View& page() { return sheet->page(); }
    // `source` picks a pointer member of the bundle, and the outer star follows it to the service.
    Source& service() { return *(sheet->bundle().*source); }
    AppState& state() { return *sheet->bundle().state; }

    // The page on screen with `items` found by its automatic scan.
    void openWith(const QList<Item>& items)
    {
        sheet->show();
        flushEvents();
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(service().scans.size(), 1u);
        service().scans.back().finish(items);
        flushEvents();
    }
    void tick(const Item& item)
    {
        PrivacyPageParts::ItemRow* row = page().rowFor(item.id);
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row->checkbox(), Qt::LeftButton);
    }
    // Asks about visibility relative to the page, so the answer holds even while the sheet itself
    // is hidden.
    bool clearButtonShown() { return page().clearButton()->isVisibleTo(&page()); }

    std::unique_ptr<PrivacySheet<View>> sheet;

private:
    static QString name()
    {
        // Needs a running test. All tests of a suite get the same name, and so the same folder
        // path.
        return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name());
    }
};

// Safari, two Chromium-family browsers and Firefox, with every kind of row.
inline QList<PrivacyItem> sampleBrowserData()
{
    using B = PrivacyItem::Browser;
    using K = PrivacyItem::Kind;
    // Each pair of browser and kind occurs once, so a lookup by both finds one item.
    return {
        privacyItem(B::safari, K::caches, 182'400'000),   privacyItem(B::safari, K::history, 6'200'000),
        privacyItem(B::safari, K::downloads, 12'000),     privacyItem(B::chrome, K::caches, 412'700'000),
        privacyItem(B::chrome, K::cookies, 3'100'000),    privacyItem(B::chrome, K::history, 24'800'000),
        privacyItem(B::chrome, K::sessions, 9'400'000),   privacyItem(B::brave, K::caches, 96'000'000),
        privacyItem(B::brave, K::cookies, 1'200'000),     privacyItem(B::firefox, K::caches, 143'500'000),
        privacyItem(B::firefox, K::cookies, 2'600'000),   privacyItem(B::firefox, K::sessions, 1'800'000),
    };
}

// One trace of every kind.
inline QList<SystemPrivacyItem> sampleTraces()
{
    using K = SystemPrivacyItem::Kind;
    return {systemPrivacyItem(K::recentItems, 84'000),     systemPrivacyItem(K::quickLookCache, 0),
            systemPrivacyItem(K::savedAppState, 12'600'000), systemPrivacyItem(K::shellHistory, 96'000),
            systemPrivacyItem(K::quarantineHistory, 1'400'000), systemPrivacyItem(K::clipboard)};
}
