// The removal helper of the administrator pass, run on its own: it judges
// every line of the list again, whatever wrote the list.

#include "CleaningEngineTestSupport.h"

#include "platform/ChildProcess.h"
#include "platform/FileOperations.h"

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using Fixture::exists;

namespace {

struct HelperRun {
    int status = -1;
    QString standardError;
};

HelperRun runHelper(const QStringList& arguments, const QList<QByteArray>& extraEnvironment = {})
{
    const ChildProcess::Result run = ChildProcess::Command::program(QStringLiteral(SORVANE_REMOVE_HELPER))
                                         .arguments(arguments)
                                         .environment(ChildProcess::programEnvironment() + extraEnvironment)
                                         .input(QByteArray())
                                         .timeout(std::chrono::seconds(30))
                                         .run();
    HelperRun out;
    out.status = run.exited ? run.status : -1;
    out.standardError = QString::fromUtf8(run.standardError);
    return out;
}

}  // namespace

class CleaningEngineAdminHelperTest : public CleaningEngineTest {
protected:
    QString listPath() const { return scratch() + QStringLiteral("/list"); }

    // Writes `lines` as the engine does and runs the helper on them.
    HelperRun removeListed(const QList<QByteArray>& lines, const QList<QByteArray>& environment = {})
    {
        QByteArray list;
        for (qsizetype i = 0; i < lines.size(); ++i)
            list += (i > 0 ? QByteArray(1, '\0') : QByteArray()) + lines.at(i);
        Fixture::writeFile(listPath(), list);
        return runHelper({listPath()}, environment);
    }
};

TEST_F(CleaningEngineAdminHelperTest, RemovesEveryAdmittedPathAndAnswersZero)
{
    const QString cache = h("/Library/Caches/com.example/deep");
    const QString odd = h("/Library/Logs/it's a \"name\"\n-rf");
    const QString app = sys("/Applications/Old.app");
    const QString appOfTheUser = h("/Applications/Mine.app");
    const QString systemLog = sys("/private/var/log/install.log");
    // A large file goes one by one from these folders.
    const QString download = h("/Downloads/disk image.iso");
    Fixture::writeFile(download, 2);
    Fixture::writeFile(cache + QStringLiteral("/a/b"), 3);
    Fixture::writeFile(odd, 1);
    Fixture::writeFile(app + QStringLiteral("/Contents/Info.plist"), 1);
    Fixture::writeFile(appOfTheUser + QStringLiteral("/Contents/Info.plist"), 1);
    Fixture::writeFile(systemLog, 1);
    // Already gone: nothing to do, not a failure.
    const QString missing = h("/Library/Caches/missing");

    const HelperRun run = removeListed({cache.toUtf8(), odd.toUtf8(), app.toUtf8(), appOfTheUser.toUtf8(),
                                        systemLog.toUtf8(), download.toUtf8(), missing.toUtf8()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardError, QString());
    for (const QString& path : {cache, odd, app, appOfTheUser, systemLog, download})
        EXPECT_FALSE(exists(path)) << path.toStdString();
    EXPECT_TRUE(exists(h("/Library/Caches/com.example")));
    EXPECT_TRUE(exists(listPath())) << "the list belongs to the caller";
}

// Each line is written into the list directly, next to an admitted path: the
// helper refuses it on its own and still removes the other.
TEST_F(CleaningEngineAdminHelperTest, RefusesWhatThePolicyDoesNotAdmit)
{
    const struct {
        const char* name;
        QByteArray line;       // as written in the list
        QString kept;          // what must still exist afterwards
        const char* reason;
    } cases[] = {
        {"world-writable root", sys("/var/tmp/cache").toUtf8(), sys("/var/tmp/cache/data"), "in a world-writable folder"},
        {"world-writable root itself", sys("/private/tmp").toUtf8(), sys("/private/tmp/data"), "in a world-writable folder"},
        {"outside the allowed roots", h("/Music/song.mp3").toUtf8(), h("/Music/song.mp3"), "outside the allowed locations"},
        {"outside the home and system", (scratch() + "/elsewhere").toUtf8(), scratch() + "/elsewhere/data",
         "outside the allowed locations"},
        {"folder where only single files go", h("/Documents/Projects").toUtf8(), h("/Documents/Projects/notes"),
         "outside the allowed locations"},
        {"credential store under an allowed root", h("/.local/share/pnpm/store/x").toUtf8(),
         h("/.local/share/pnpm/store/x"), "outside the allowed locations"},
        {"parent step", h("/Library/Caches/x/../../../Music").toUtf8(), h("/Music/song.mp3"), "not in standard form"},
        {"dot step", h("/Library/Caches/./x").toUtf8(), h("/Library/Caches/x"), "not in standard form"},
        {"doubled slash", h("/Library//Caches/x").toUtf8(), h("/Library/Caches/x"), "not in standard form"},
        {"trailing slash", h("/Library/Caches/x/").toUtf8(), h("/Library/Caches/x"), "not in standard form"},
        {"relative", QByteArray("Library/Caches/x"), h("/Library/Caches/x"), "not an absolute path"},
        {"empty line", QByteArray(), h("/Library/Caches/x"), "not an absolute path"},
        {"not UTF-8", h("/Library/Caches/").toUtf8() + "\xff", h("/Library/Caches/x"), "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture::writeFile(c.kept, 1);
        const QString admitted = h("/Library/Caches/admitted");
        Fixture::writeFile(admitted, 1);

        const HelperRun run = removeListed({c.line, admitted.toUtf8()});
        EXPECT_EQ(run.status, 1);
        const QString line = QStringLiteral("sorvane-remove-helper: refused (") + QString::fromUtf8(c.reason) +
                             QStringLiteral("): ") + QString::fromUtf8(c.line);
        EXPECT_TRUE(run.standardError.startsWith(line)) << run.standardError.toStdString();
        EXPECT_EQ(run.standardError.count(QLatin1Char('\n')), 1) << "one line";
        EXPECT_TRUE(exists(c.kept));
        EXPECT_FALSE(exists(admitted));
    }
}

TEST_F(CleaningEngineAdminHelperTest, AFolderOnTheWayThatIsALinkFailsTheRemoval)
{
    const QString victim = scratch() + QStringLiteral("/victim");
    Fixture::writeFile(victim + QStringLiteral("/deep/data"), 1);
    Fixture::makeLink(victim, h("/Library/Caches/com.example"));
    const QString listed = h("/Library/Caches/com.example/deep");

    const HelperRun run = removeListed({listed.toUtf8()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.standardError.startsWith(QStringLiteral("sorvane-remove-helper: cannot remove (")))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.endsWith(listed + QLatin1Char('\n')));
    EXPECT_TRUE(exists(victim + QStringLiteral("/deep/data")));
}

// The list is read only when it is what the engine writes: a regular file of
// the invoking user, reached without a link, of a sane size.
TEST_F(CleaningEngineAdminHelperTest, ListsItCannotTrustAreNotRead)
{
    const QString cache = h("/Library/Caches/com.example");
    Fixture::writeFile(cache, 1);
    const QString good = scratch() + QStringLiteral("/good");
    Fixture::writeFile(good, cache.toUtf8());
    const QString odd = scratch() + QStringLiteral("/odd");

    const struct {
        const char* name;
        std::function<bool()> make;  // false: cannot be set up here
        QStringList arguments;
        const char* problem;
    } cases[] = {
        {"no list", [] { return true; }, {}, "usage: "},
        {"two lists", [] { return true; }, {good, good}, "usage: "},
        {"missing list", [] { return true; }, {odd + "-missing"}, "sorvane-remove-helper: cannot read the list: "},
        {"link to a list", [&] { Fixture::makeLink(good, odd + "-link"); return true; }, {odd + "-link"},
         "sorvane-remove-helper: cannot read the list: "},
        {"named pipe", [&] { return ::mkfifo((odd + "-fifo").toUtf8().constData(), 0600) == 0; }, {odd + "-fifo"},
         "sorvane-remove-helper: cannot read the list: not a regular file"},
        {"folder", [&] { Fixture::makeDir(odd + "-folder"); return true; }, {odd + "-folder"},
         "sorvane-remove-helper: cannot read the list: not a regular file"},
        {"over the size cap",
         [&] {
             Fixture::writeFile(odd + "-large", cache.toUtf8());
             return ::truncate((odd + "-large").toUtf8().constData(), 16 * 1024 * 1024 + 1) == 0;
         },
         {odd + "-large"}, "sorvane-remove-helper: cannot read the list: too large"},
        {"another user's list",
         [&] {
             Fixture::writeFile(odd + "-foreign", cache.toUtf8());
             return ::chown((odd + "-foreign").toUtf8().constData(), ::getuid() + 4321, gid_t(-1)) == 0;
         },
         {odd + "-foreign"}, "sorvane-remove-helper: cannot read the list: not owned by the invoking user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make()) {
            ADD_FAILURE() << "cannot set up " << c.name;
            continue;
        }
        const HelperRun run = runHelper(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.standardError.startsWith(QString::fromUtf8(c.problem))) << run.standardError.toStdString();
        EXPECT_TRUE(exists(cache));
    }
}

// Under pkexec the home is the invoking account's, never the environment's.
TEST_F(CleaningEngineAdminHelperTest, TheHomeComesFromTheInvokingUserUnderPkexec)
{
    const QString cache = h("/Library/Caches/com.example");
    Fixture::writeFile(cache, 1);

    // The account's own home is not the fixture home: the fixture's cache
    // lies outside its allowed roots.
    HelperRun run = removeListed({cache.toUtf8()}, {"PKEXEC_UID=" + QByteArray::number(::getuid())});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.standardError.startsWith(QStringLiteral("sorvane-remove-helper: refused (outside the allowed locations)")))
        << run.standardError.toStdString();
    EXPECT_TRUE(exists(cache));

    for (const QByteArray& uid : {QByteArray("root"), QByteArray("0x0"), QByteArray("-1"), QByteArray()}) {
        run = removeListed({cache.toUtf8()}, {"PKEXEC_UID=" + uid});
        EXPECT_EQ(run.status, 2) << uid.constData();
        EXPECT_EQ(run.standardError, QStringLiteral("sorvane-remove-helper: cannot tell whose home to clean\n"));
        EXPECT_TRUE(exists(cache));
    }
}
