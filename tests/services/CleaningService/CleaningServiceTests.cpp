/*
 * Checks how CleaningService::clean joins an ordinary pass and an administrator pass, using a
 * scripted service whose passes answer at once from fixed results. Each case sets both answers,
 * calls clean, then compares the totals and the administrator requests that were recorded. An
 * answer left empty becomes a cancelled future, so the table also covers withdrawn passes. Both
 * answers are already finished when clean receives them, which is why the test expects a finished
 * future without running an event loop.
 */
#include "services/CleaningService/CleaningService.h"

#include <QObject>
#include <QPromise>

#include <memory>

#include <gtest/gtest.h>

namespace {

using CleaningResult = CleaningService::CleaningResult;

// Answers at once with the given results; an absent one is withdrawn.
class ScriptedCleaningService : public CleaningService {
public:
    std::optional<CleaningResult> ordinary;
    std::optional<CleaningResult> admin;
    QList<QList<CleanableItem>> adminRequests;

    QFuture<CleaningResult> cleanItems(QList<CleanableItem>, ProgressHandler) override { return answer(ordinary); }
    QFuture<CleaningResult> cleanWithAdminPrivileges(QList<CleanableItem> items) override
    {
        // Recorded before answering, so a request counts even when its answer is withdrawn.
        adminRequests.append(items);
        return answer(admin);
    }

private:
    static QFuture<CleaningResult> answer(const std::optional<CleaningResult>& result)
    {
        QPromise<CleaningResult> promise;
        promise.start();
        if (result)
            promise.addResult(*result);
        else
            promise.future().cancel();
        // Needed after a cancel too: both kinds of future end up finished, but the cancelled one
        // holds no result.
        promise.finish();
        return promise.future();
    }
};

CleaningResult result(qint64 freed, int cleaned, const QStringList& paths, const QList<CleanableItem>& needAdmin = {})
{
    CleaningResult r;
    r.freedSpace = freed;
    r.itemsCleaned = cleaned;
    // The freed amount in the text shows which pass an error came from, so the merged list also
    // proves the order: 10, then 5.
    r.errors = {QStringLiteral("error of %1").arg(freed)};
    r.cleanedPaths = QSet<QString>(paths.begin(), paths.end());
    r.requiresAdmin = needAdmin;
    return r;
}

}  // namespace

TEST(CleaningServiceClean, AsksForTheAdministratorPassOnlyWhenNeededAndAddsItsResult)
{
    const CleanableItem locked =
        CleanableItem::make(QStringLiteral("locked"), QStringLiteral("/locked"), 5, CleaningCategory::systemJunk, true);
    const CleaningResult first = result(10, 1, {QStringLiteral("/a")}, {locked});
    const CleaningResult second = result(5, 1, {QStringLiteral("/locked")});

    // When merged, 10 + 5 gives 15 bytes and 1 + 1 gives 2 items. A withdrawn administrator answer
    // leaves the ordinary totals as they were.
    const struct {
        const char* name;
        std::optional<CleaningResult> ordinary;
        std::optional<CleaningResult> admin;
        bool asksAdmin;
        qint64 freed;
        int cleaned;
        QStringList errors;
        QSet<QString> paths;
    } cases[] = {
        {"nothing needs rights", result(10, 1, {QStringLiteral("/a")}), second, false, 10, 1,
         {QStringLiteral("error of 10")}, {QStringLiteral("/a")}},
        {"merged", first, second, true, 15, 2, {QStringLiteral("error of 10"), QStringLiteral("error of 5")},
         {QStringLiteral("/a"), QStringLiteral("/locked")}},
        {"administrator answer withdrawn", first, std::nullopt, true, 10, 1, {QStringLiteral("error of 10")},
         {QStringLiteral("/a")}},
        {"ordinary answer withdrawn", std::nullopt, second, false, 0, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCleaningService service;
        service.ordinary = c.ordinary;
        service.admin = c.admin;
        QObject context;
        QFuture<CleaningResult> future = service.clean({locked}, {}, &context);
        ASSERT_TRUE(future.isFinished());
        // A withdrawn ordinary pass must still give one result, an empty one; result() below
        // relies on it.
        ASSERT_EQ(future.resultCount(), 1);
        const CleaningResult answer = future.result();
        EXPECT_EQ(service.adminRequests.size(), c.asksAdmin ? 1 : 0);
        if (c.asksAdmin) {
            ASSERT_EQ(service.adminRequests.first().size(), 1);
            EXPECT_EQ(service.adminRequests.first().first().id, locked.id);
        }
        EXPECT_EQ(answer.freedSpace, c.freed);
        EXPECT_EQ(answer.itemsCleaned, c.cleaned);
        EXPECT_EQ(answer.errors, c.errors);
        EXPECT_EQ(answer.cleanedPaths, c.paths);
    }
}
