/*
 * Test fixture that opens the page over a StateBundle and routes its outside effects to the test.
 * SetUp() builds only the bundle, so a test can prepare state before openPage() creates the page
 * with the hooks from options(). From then on the page reads `now`, and its tick, confirmations
 * and navigation land in the fixture's fields, where a test calls or checks them. The lookup
 * helpers dereference `page`, so they need openPage() or an assigned page first.
 */
#pragma once

#include "views/Dashboard/DashboardContents.h"
#include "views/Dashboard/DashboardView.h"
#include "views/design/Components.h"
#include "views/design/MotionSetting.h"
#include "views/Shell/ShellTestSupport.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

// The Overview on a state object of fakes, shown offscreen, with its clock,
// its minute tick and its confirmation in the test's hands.
class DashboardTest : public FixtureTest {
protected:
    struct Confirmation {
        QString title;
        QString message;
        std::function<void(bool)> answer;
    };

    void SetUp() override
    {
        FixtureTest::SetUp();
        bundle = std::make_unique<StateBundle>(scratch() + QStringLiteral("/state"));
    }

    void TearDown() override
    {
        // The page was built on a reference to the bundle's state, so it has to go before the
        // bundle.
        page.reset();
        bundle.reset();
        FixtureTest::TearDown();
    }

    DashboardView::Options options()
    {
        DashboardView::Options o;
        o.clock = [this] { return now; };
        o.everyMinute = [this](QObject*, std::function<void()> tick) { minuteTick = std::move(tick); };
        o.confirm = [this](QWidget*, const QString& title, const QString& message, std::function<void(bool)> answer) {
            // The callback is stored without being called, so the question stays open until the
            // test answers it.
            confirmations.push_back({title, message, std::move(answer)});
        };
        return o;
    }

    DashboardView& openPage()
    {
        page = std::make_unique<DashboardView>(
            *bundle->state, [this](const AppSection& section) { navigated.append(section); }, options());
        page->resize(1100, 1400);
        page->show();
        flushEvents();
        return *page;
    }

    AppState& state() { return *bundle->state; }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return page->findChild<T*>(name);
    }

    void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        // A failed ASSERT returns from this helper only; the calling test carries on after it.
        ASSERT_TRUE(widget->isVisibleTo(page.get())) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        flushEvents();
    }

    template <typename T>
    T* shown() const
    {
        // Null when the page shows content of another type, which is how tests tell the screens
        // apart.
        return qobject_cast<T*>(page->content());
    }

    // The rows shown now, top to bottom.
    QList<Dashboard::CategoryResultRow*> rows() const
    {
        QList<Dashboard::CategoryResultRow*> out;
        if (auto* card = page->content()->findChild<Design::CardSurface*>(QStringLiteral("dashboard.rows"))) {
            for (int i = 0; i < card->contentLayout()->count(); ++i) {
                // Layout items without a widget, and widgets of other types, give null here and
                // are skipped.
                if (auto* row = qobject_cast<Dashboard::CategoryResultRow*>(card->contentLayout()->itemAt(i)->widget()))
                    out.append(row);
            }
        }
        return out;
    }

    QStringList rowNames() const
    {
        QStringList names;
        for (Dashboard::CategoryResultRow* row : rows())
            names.append(row->nameText());
        return names;
    }

    void giveDisk(const DiskInfo& disk)
    {
        ASSERT_FALSE(bundle->scanner->diskCalls.empty());
        // Only the newest request is answered; earlier ones stay as they are.
        auto promise = bundle->scanner->diskCalls.back();
        promise->addResult(disk);
        promise->finish();
        flushEvents();
    }

    MotionSetting motion{true};
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(9, 32), Qt::UTC);
    std::function<void()> minuteTick;
    std::vector<Confirmation> confirmations;
    QList<AppSection> navigated;
    std::unique_ptr<StateBundle> bundle;
    std::unique_ptr<DashboardView> page;
};
