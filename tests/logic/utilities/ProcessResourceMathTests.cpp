/*
 * Checks the arithmetic that turns raw process readings into the rows of a resource list. Two
 * passes are compared: readings of the same process are matched by identity, their tick difference
 * becomes a processor share, and readings of one application are merged into one row. Where no
 * share can be computed the row stays, with an empty share and the partial mark. The later tests
 * cover sorting, searching and the stored names of the sort orders. The inputs are built by the
 * helpers below, so no real process is measured.
 */
#include "logic/utilities/ProcessResourceMath.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The start microseconds are fixed at 5, which is why the expected id further down ends in ":5".
// Without a name, the last path component is used; an empty path therefore needs an explicit name
// to have one.
ProcessResourceReading reading(qint32 pid, const QString& path, quint64 ticks = 0, quint64 resident = 0,
                               quint64 sampledAt = 0, quint64 start = 100, const QString& name = QString())
{
    ProcessResourceReading r;
    r.pid = pid;
    r.startSeconds = start;
    r.startMicroseconds = 5;
    r.executablePath = path;
    r.name = name.isEmpty() ? path.section(u'/', -1) : name;
    r.cpuTicks = ticks;
    r.residentBytes = resident;
    r.sampledAt = sampledAt;
    return r;
}

// Gives the readings of the earlier pass in the form that the functions under test take. Two
// readings with the same identity would collapse into one, the later replacing the earlier.
QHash<QString, ProcessResourceReading> byIdentity(const QList<ProcessResourceReading>& readings)
{
    QHash<QString, ProcessResourceReading> map;
    for (const ProcessResourceReading& r : readings)
        map.insert(r.identity(), r);
    return map;
}

// Keeps the share and the partial mark in step: a row without a share is marked partial.
ProcessResourceConsumer row(const char* id, const char* name, std::optional<double> cpu, quint64 resident)
{
    ProcessResourceConsumer c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.cpuFraction = cpu;
    c.residentBytes = resident;
    c.cpuIsPartial = !cpu;
    return c;
}

QStringList ids(const QList<ProcessResourceConsumer>& rows)
{
    QStringList list;
    for (const ProcessResourceConsumer& r : rows)
        list.append(r.id);
    return list;
}

// The pointer leads into the given list, so it is valid only while that list lives unchanged. It
// is null when no row has the id.
const ProcessResourceConsumer* find(const QList<ProcessResourceConsumer>& rows, const QString& id)
{
    for (const ProcessResourceConsumer& r : rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

}  // namespace

TEST(ProcessResourceMath, FindsTheOutermostApplicationBundle)
{
    struct Case {
        const char* path;
        std::optional<QString> bundle;
    };
    // The Simulator path holds two bundles and the outer one wins. Doubled slashes are collapsed
    // in the result, a folder named just ".app" counts, and a relative path has no bundle even
    // when it contains one.
    const Case cases[] = {
        {"/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator",
         QStringLiteral("/Applications/Xcode.app")},
        {"/Applications/Tools/Mail.APP/Contents/MacOS/Mail", QStringLiteral("/Applications/Tools/Mail.APP")},
        {"/opt//odd/.app/run", QStringLiteral("/opt/odd/.app")},
        {"Applications/Xcode.app/Contents/MacOS/Xcode", std::nullopt},
        {"", std::nullopt},
        {"/usr/bin/zsh", std::nullopt},
        {"/usr/lib/application/x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ProcessResourceMath::applicationPath(QString::fromUtf8(c.path)), c.bundle);
    }
}

TEST(ProcessResourceMath, GroupsReadingsIntoRows)
{
    const QString simulator =
        QStringLiteral("/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator");
    const QList<ProcessResourceReading> readings{
        reading(10, QStringLiteral("/Applications/Xcode.app/Contents/MacOS/Xcode"), 0, 100),
        reading(11, simulator, 0, 50),
        reading(20, QStringLiteral("/bin/zsh"), 0, 7),
        reading(21, QStringLiteral("/bin/zsh"), 0, std::numeric_limits<quint64>::max()),
        reading(731, QString(), 0, 1, 0, 42, QStringLiteral("PID 731")),
    };
    // With no earlier pass there is nothing to compare with, so no row can have a share yet.
    const QList<ProcessResourceConsumer> rows = ProcessResourceMath::consumers(readings, {}, 4, 1.0);
    ASSERT_EQ(rows.size(), 3);
    const ProcessResourceConsumer* xcode = find(rows, QStringLiteral("app:/Applications/Xcode.app"));
    ASSERT_NE(xcode, nullptr);
    EXPECT_EQ(xcode->name, QStringLiteral("Xcode"));
    EXPECT_EQ(xcode->applicationPath, QStringLiteral("/Applications/Xcode.app"));
    EXPECT_EQ(xcode->processCount, 2);
    // The Simulator lies inside Xcode.app, so its 50 bytes join the 100 of Xcode in one row.
    EXPECT_EQ(xcode->residentBytes, 150u);
    EXPECT_FALSE(xcode->cpuFraction.has_value());
    EXPECT_TRUE(xcode->cpuIsPartial);
    const ProcessResourceConsumer* zsh = find(rows, QStringLiteral("exe:/bin/zsh"));
    ASSERT_NE(zsh, nullptr);
    EXPECT_EQ(zsh->processCount, 2);
    // 7 plus the largest quint64 would wrap round to 6; the sum stops at the maximum instead.
    EXPECT_EQ(zsh->residentBytes, std::numeric_limits<quint64>::max());
    // Without an executable path the process forms a row of its own, whose id is made of pid,
    // start seconds and start microseconds.
    const ProcessResourceConsumer* unknown = find(rows, QStringLiteral("pid:731:42:5"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->name, QStringLiteral("PID 731"));
    EXPECT_FALSE(unknown->applicationPath.has_value());
}

TEST(ProcessResourceMath, SharesNeedTheSameProcessOnBothPasses)
{
    const QString app = QStringLiteral("/Applications/A.app/Contents/MacOS/A");
    const QList<ProcessResourceReading> before{
        reading(1, app, 1000, 0, 0),
        reading(2, app, 0, 0, 0),
        reading(3, QStringLiteral("/bin/old"), 0, 0, 0),
        reading(4, QStringLiteral("/bin/busy"), 0, 0, 0),
        reading(5, QStringLiteral("/bin/reused"), 0, 0, 0, 100),
    };
    // One second later on 2 processors with 1 ns ticks: 0.6e9 ticks is 0.30.
    const quint64 second = 1'000'000'000;
    const QList<ProcessResourceReading> now{
        reading(1, app, 1000 + 600'000'000, 0, second),
        reading(6, app, 0, 0, second),                              // new helper: no share
        reading(3, QStringLiteral("/bin/new"), 10, 0, second),      // executable changed
        reading(4, QStringLiteral("/bin/busy"), 5 * second, 0, second),  // capped at 1
        reading(5, QStringLiteral("/bin/reused"), 10, 0, second, 200),   // same pid, new start
    };
    // "/bin/busy" used 5e9 ticks while 2 processors offered 2e9, which would be 2.5 without the
    // cap.
    const QList<ProcessResourceConsumer> rows = ProcessResourceMath::consumers(now, byIdentity(before), 2, 1.0);
    const ProcessResourceConsumer* a = find(rows, QStringLiteral("app:/Applications/A.app"));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->cpuFraction.has_value());
    EXPECT_NEAR(*a->cpuFraction, 0.30, 1e-9);
    // The new helper adds nothing to the 0.30 but marks the row partial, since its own use is
    // unknown.
    EXPECT_TRUE(a->cpuIsPartial);
    EXPECT_FALSE(find(rows, QStringLiteral("exe:/bin/new"))->cpuFraction.has_value());
    EXPECT_EQ(find(rows, QStringLiteral("exe:/bin/busy"))->cpuFraction, 1.0);
    EXPECT_FALSE(find(rows, QStringLiteral("exe:/bin/reused"))->cpuFraction.has_value());

    // Ends: 2 (A's second process) and the reused pid's first process; starts: 6 and the new 5.
    EXPECT_EQ(ProcessResourceMath::changedProcessCount(now, byIdentity(before)), 4);
    // An empty earlier pass means that nothing was measured before, not that five processes have
    // just started.
    EXPECT_EQ(ProcessResourceMath::changedProcessCount(now, {}), 0);
}

TEST(ProcessResourceMath, NoShareWithoutAUsableClock)
{
    const QList<ProcessResourceReading> before{reading(1, QStringLiteral("/bin/x"), 10, 0, 100)};
    struct Case {
        const char* name;
        quint64 ticks;
        quint64 sampledAt;
        int processors;
        double tick;
    };
    // Each row spoils one value of a working set: 20 ticks at time 200 on 1 processor with tick
    // 1.0 would give 10 / 100 = 0.1. The ticks are unsigned, so going back from 10 to 5 would
    // otherwise wrap to a huge difference.
    const Case cases[] = {
        {"no time passed", 20, 100, 1, 1.0},
        {"no processor", 20, 200, 0, 1.0},
        {"ticks went back", 5, 200, 1, 1.0},
        {"tick not a number", 20, 200, 1, std::numeric_limits<double>::quiet_NaN()},
        {"infinite tick", 20, 200, 1, std::numeric_limits<double>::infinity()},
        {"zero tick", 20, 200, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = ProcessResourceMath::consumers({reading(1, QStringLiteral("/bin/x"), c.ticks, 0, c.sampledAt)},
                                                         byIdentity(before), c.processors, c.tick);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_FALSE(rows.first().cpuFraction.has_value());
        EXPECT_TRUE(rows.first().cpuIsPartial);
    }
}

TEST(ProcessResourceMath, SortsAndFiltersForDisplay)
{
    const QList<ProcessResourceConsumer> rows{
        row("exe:/b", "beta", std::nullopt, 900),
        row("exe:/z", "zero", 0.0, 1),
        row("exe:/s2", "Safari 10", 0.5, 100),
        row("exe:/s1", "Safari 2", 0.5, 100),
        row("exe:/s0", "Safari 2", 0.5, 100),
        row("exe:/big", "Café Helper", 0.5, 200),
    };
    // The order falls back step by step: share, then memory (200 before 100), then name with
    // numbers by value ("Safari 2" before "Safari 10"), then id for the two equal names. A missing
    // share comes after a measured 0.0, even with 900 bytes.
    EXPECT_EQ(ids(ProcessResourceMath::sorted(rows, ProcessResourceSort::cpu, {})),
              (QStringList{QStringLiteral("exe:/big"), QStringLiteral("exe:/s0"), QStringLiteral("exe:/s1"),
                           QStringLiteral("exe:/s2"), QStringLiteral("exe:/z"), QStringLiteral("exe:/b")}));
    EXPECT_EQ(ids(ProcessResourceMath::sorted(rows, ProcessResourceSort::memory, {})).first(), QStringLiteral("exe:/b"));
    struct Case {
        const char* search;
        QStringList ids;
    };
    // The search text is trimmed and compared without regard to case or accents. It looks at names
    // and not at ids, so "/s1" finds nothing, and blank text filters nothing out.
    const Case cases[] = {
        {"  safari\n", {QStringLiteral("exe:/s0"), QStringLiteral("exe:/s1"), QStringLiteral("exe:/s2")}},
        {"CAFE", {QStringLiteral("exe:/big")}},
        {"café", {QStringLiteral("exe:/big")}},
        {"/s1", {}},
        {"   ", ids(ProcessResourceMath::sorted(rows, ProcessResourceSort::cpu, {}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(ids(ProcessResourceMath::sorted(rows, ProcessResourceSort::cpu, QString::fromUtf8(c.search))), c.ids);
    }
}

TEST(ProcessResourceSorts, RawValuesRoundTrip)
{
    for (const ProcessResourceSort sort : ProcessResourceSorts::all)
        EXPECT_EQ(ProcessResourceSorts::fromRawValue(ProcessResourceSorts::rawValue(sort)), sort);
    // Raw values are case-sensitive, and an unknown one gives no value instead of a default order.
    EXPECT_EQ(ProcessResourceSorts::fromRawValue(QStringLiteral("CPU")), std::nullopt);
}
