/*
 * Drives the update check end to end: a service gets an installed version, a manifest address and
 * a fetch function, and each test compares the state it ends in with the expected one. Most tests
 * replace the transport, either with a ready answer through checkWith or with ScriptedFetch, which
 * holds a transfer open until the test answers it or gives it up. The loopback fixture runs the
 * real network transport against a local server instead. Checks end asynchronously, so tests start
 * a check, supply the answer, wait on the returned future and then read the state. A ScriptedFetch
 * must be declared before the service that uses it, since its function points back at it.
 */
#include "services/UpdateService/UpdateService.h"

#include "platform/AppBundle.h"
#include "support/LoopbackHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPromise>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

// GoogleTest finds this printer by argument-dependent lookup, so it stays in the global namespace
// beside UpdateService; inside the unnamed namespace below it would not be found and failures
// would lose their readable states.
void PrintTo(const UpdateService::State& state, std::ostream* os)
{
    // Indexed by the numeric value of the kind, so the order must match the enumerators of
    // State::Kind; a kind numbered 5 or higher would read past the end.
    static const char* const names[] = {"available", "failed", "idle", "checking", "upToDate"};
    *os << names[int(state.kind())];
    // Absent notes print as "none", which lets a mismatch in the notes alone show up in the
    // failure text.
    if (state.release())
        *os << "(" << state.release()->versionString.toStdString() << ", " << state.release()->page.toStdString()
            << ", notes: " << state.release()->notes.value_or(QStringLiteral("none")).toStdString() << ")";
    if (state.kind() == UpdateService::State::Kind::failed)
        *os << "(\"" << state.message().toStdString() << "\")";
}

namespace {

// The release page below shares this scheme and host. The comparison cases depend on that: a page
// on another host, or over plain http, is refused as no release.
const QString manifestAddress = QStringLiteral("https://releases.sorvane.test/cleaner/latest.json");
const QString releasePage = QStringLiteral("https://releases.sorvane.test/cleaner/1.5.0");

// Expected failure texts are taken from the service itself, so rewording a message does not break
// the tests that care about which error was chosen.
QString noReleaseText()
{
    return UpdateService::errorDescription(UpdateService::CheckError::noRelease);
}

QString serverErrorText()
{
    return UpdateService::errorDescription(UpdateService::CheckError::serverError);
}

// Joins the JSON by hand without escaping, so neither argument may contain a quote or a backslash.
// The version is passed through as written, which lets tests send malformed ones such as "2.1.x".
QByteArray manifest(const char* version, const QString& page = releasePage)
{
    return QByteArray("{\"version\":\"") + version + "\",\"page\":\"" + page.toUtf8() + "\"}";
}

// A transport whose answers the test gives, one transfer at a time.
class ScriptedFetch {
public:
    // The returned function captures this object by pointer and may be called as long as the
    // service lives, so the object must not move or die before then.
    HttpFetch function()
    {
        return [this](const QNetworkRequest& request) {
            requests.append(request);
            // Replaces the promise of the transfer before. If that one was still unfinished and
            // not held elsewhere, its destruction cancels and finishes its future.
            pending = std::make_shared<QPromise<HttpFetchResult>>();
            pending->start();
            // Reads and clears the flag in one step, so it affects a single transfer and the one
            // after it stays open as usual.
            if (std::exchange(giveUpNext, false))
                giveUp();
            return pending->future();
        };
    }

    // Needs a transfer to have been requested first, because pending is null until then. The
    // result goes in before finish(), since a finished promise takes no more results.
    void answer(HttpFetchResult result)
    {
        pending->addResult(std::move(result));
        pending->finish();
    }

    // Leaves the future cancelled and without a result. Cancelling alone does not finish a future,
    // so finish() is what lets those waiting on it go on.
    void giveUp()
    {
        pending->future().cancel();
        pending->finish();
    }

    // Keeps each request in order and is not cleared, so its size tells whether a check reached
    // the transport at all.
    QList<QNetworkRequest> requests;
    std::shared_ptr<QPromise<HttpFetchResult>> pending;
    // The next transfer is given up before its future is handed back.
    bool giveUpNext = false;
};

// Runs the event loop while waiting, up to 10 seconds, so queued signals and network replies can
// arrive. The assertion returns from this helper alone: a timeout marks the test as failed, but
// the caller carries on.
void waitFor(const QFuture<void>& future)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
}

// Runs one check whose transport answers `result` at once.
UpdateService::State checkWith(const QString& installed, HttpFetchResult result)
{
    // The result is captured by value and handed back in a finished future, so the check meets its
    // answer without any event loop delay.
    UpdateService service(installed, manifestAddress, {.fetch = [result](const QNetworkRequest&) {
                              return QtFuture::makeReadyFuture(result);
                          }});
    waitFor(service.check());
    return service.state();
}

}  // namespace

// The transfer is left open while the request is inspected, and answered at the end so that the
// check does not outlive the test.
TEST(UpdateService, SendsOneUncachedGetOfTheManifest)
{
    ScriptedFetch fetch;
    UpdateService service(QStringLiteral("1.0.0"), manifestAddress, {.fetch = fetch.function()});
    ASSERT_EQ(service.manifestURL(), QUrl(manifestAddress));
    const QFuture<void> ended = service.check();

    ASSERT_EQ(fetch.requests.size(), 1);
    const QNetworkRequest& request = fetch.requests.first();
    EXPECT_EQ(request.url(), QUrl(manifestAddress));
    EXPECT_EQ(request.transferTimeout(), 20000);
    EXPECT_EQ(request.rawHeader("Accept"), QByteArray("application/json"));
    EXPECT_EQ(request.header(QNetworkRequest::UserAgentHeader).toString(), QStringLiteral("DravikCleaner-Update-Check"));
    EXPECT_EQ(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(),
              int(QNetworkRequest::AlwaysNetwork));
    EXPECT_EQ(request.attribute(QNetworkRequest::CacheSaveControlAttribute).toBool(), false);
    // With redirects left to the service, a 301 or 302 comes back as an ordinary answer, which the
    // later cases expect to be judged a server error.
    EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              int(QNetworkRequest::ManualRedirectPolicy));

    fetch.answer(HttpFetchResult::response(204, {}));
    waitFor(ended);
}

TEST(UpdateService, ASecondCheckWhileOneRunsChangesNothing)
{
    ScriptedFetch fetch;
    UpdateService service(QStringLiteral("1.0.0"), manifestAddress, {.fetch = fetch.function()});
    QSignalSpy stateChanges(&service, &UpdateService::stateChanged);

    const QFuture<void> first = service.check();
    // The checking state is published inside the call, before any answer exists, and accounts for
    // the first signal.
    EXPECT_EQ(service.state(), UpdateService::State::checking());
    EXPECT_EQ(stateChanges.count(), 1);

    const QFuture<void> second = service.check();
    // The refused check returns an already finished future rather than the running one, so waiting
    // on it says nothing about the first check's outcome.
    EXPECT_TRUE(second.isFinished());
    service.checkForUpdates();
    EXPECT_EQ(fetch.requests.size(), 1);
    EXPECT_EQ(stateChanges.count(), 1);
    EXPECT_FALSE(first.isFinished());

    fetch.answer(HttpFetchResult::response(200, manifest("1.5.0")));
    waitFor(first);
    ASSERT_EQ(service.state().kind(), UpdateService::State::Kind::available);
    EXPECT_EQ(service.state().release()->versionString, QStringLiteral("1.5.0"));
    EXPECT_EQ(service.state().release()->pageUrl(), QUrl(releasePage));
    // Two signals for the whole check: one for checking, one for available. The refused calls
    // added none.
    EXPECT_EQ(stateChanges.count(), 2);

    // Once it has ended, a new check runs.
    const QFuture<void> third = service.check();
    EXPECT_EQ(fetch.requests.size(), 2);
    fetch.answer(HttpFetchResult::response(204, {}));
    waitFor(third);
    EXPECT_EQ(service.state(), UpdateService::State::upToDate());
}

TEST(UpdateService, ComparesTheManifestWithTheInstalledVersion)
{
    struct Case {
        const char* installed;
        QByteArray body;
        UpdateService::State expected;
    };
    // Expected releases are compared as a whole, notes included, hence the separate copy with
    // notes.
    AppRelease newer;
    newer.versionString = QStringLiteral("1.5.0");
    newer.page = releasePage;
    AppRelease stable2;
    stable2.versionString = QStringLiteral("2.0.0");
    stable2.page = releasePage;
    AppRelease withNotes = newer;
    withNotes.notes = QStringLiteral("Faster scans");

    // Versions are ordered with missing parts as zero and a leading "v" ignored: installed 2.1.0
    // against "v2.1" is up to date. A pre-release sorts below its release, so 2.0.0-beta.1 is
    // offered 2.0.0, yet a manifest that itself names 2.1.0-rc.1 counts as no release even for
    // 1.0.0. The page must be https on the manifest's host, without port 8443 or a user name and
    // password. Incomplete JSON and an empty body end the same way as an unusable version.
    const Case cases[] = {
        {"1.4.9", manifest("1.5.0"), UpdateService::State::available(newer)},
        {"1.5.0", manifest("1.5.0"), UpdateService::State::upToDate()},
        {"1.6.0", manifest("1.5.0"), UpdateService::State::upToDate()},
        {"2.1.0", manifest("v2.1"), UpdateService::State::upToDate()},
        {"2.0.0-beta.1", manifest("2.0.0"), UpdateService::State::available(stable2)},
        {"2.0.0", manifest("2.0.0"), UpdateService::State::upToDate()},
        {"v1.4", R"({"version":"1.5.0","page":"https://releases.sorvane.test/cleaner/1.5.0","notes":"Faster scans"})",
         UpdateService::State::available(withNotes)},
        {"1.0.0", manifest("2.1.0-rc.1"), UpdateService::State::failed(noReleaseText())},
        {"1.0.0", manifest("2.1"), UpdateService::State::available([] {
             AppRelease r;
             // The release keeps the manifest's spelling: "2.1" is not filled out to "2.1.0" for
             // display.
             r.versionString = QStringLiteral("2.1");
             r.page = releasePage;
             return r;
         }())},
        {"1.0.0", manifest("2.1.x"), UpdateService::State::failed(noReleaseText())},
        {"1.0.0", manifest("2.1.0", QStringLiteral("https://elsewhere.test/x")),
         UpdateService::State::failed(noReleaseText())},
        {"1.0.0", manifest("2.1.0", QStringLiteral("http://releases.sorvane.test/x")),
         UpdateService::State::failed(noReleaseText())},
        {"1.0.0", manifest("2.1.0", QStringLiteral("https://releases.sorvane.test:8443/x")),
         UpdateService::State::failed(noReleaseText())},
        {"1.0.0", manifest("2.1.0", QStringLiteral("https://me:pw@releases.sorvane.test/x")),
         UpdateService::State::failed(noReleaseText())},
        {"1.0.0", "{\"version\":\"2.1.0\"", UpdateService::State::failed(noReleaseText())},
        {"1.0.0", "", UpdateService::State::failed(noReleaseText())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " / " + c.body.toStdString());
        EXPECT_EQ(checkWith(QString::fromUtf8(c.installed), HttpFetchResult::response(200, c.body)), c.expected);
    }
}

// Many of these answers carry a manifest for 9.0.0, far above the installed 1.0.0, so a body read
// when the status should have decided would show up as an available update.
TEST(UpdateService, MapsEveryOtherAnswerToItsFailure)
{
    struct Case {
        const char* name;
        HttpFetchResult result;
        UpdateService::State expected;
    };
    // The status decides before the body: 204 means up to date whatever comes with it, and 201 is
    // refused although it is a success code with a good manifest. An answer without a status, or
    // one that is too large, counts as a server error, while a transport failure passes its own
    // text through unchanged.
    const Case cases[] = {
        {"204 with a body", HttpFetchResult::response(204, manifest("9.0.0")), UpdateService::State::upToDate()},
        {"404", HttpFetchResult::response(404, "missing"), UpdateService::State::failed(serverErrorText())},
        {"500", HttpFetchResult::response(500, manifest("9.0.0")), UpdateService::State::failed(serverErrorText())},
        {"301", HttpFetchResult::response(301, {}), UpdateService::State::failed(serverErrorText())},
        {"201", HttpFetchResult::response(201, manifest("9.0.0")), UpdateService::State::failed(serverErrorText())},
        {"not HTTP", HttpFetchResult::response(std::nullopt, manifest("9.0.0")),
         UpdateService::State::failed(serverErrorText())},
        {"too large", HttpFetchResult::tooLarge(), UpdateService::State::failed(serverErrorText())},
        {"transport", HttpFetchResult::failure(QStringLiteral("Host releases.sorvane.test not found")),
         UpdateService::State::failed(QStringLiteral("Host releases.sorvane.test not found"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkWith(QStringLiteral("1.0.0"), c.result), c.expected);
    }
}

TEST(UpdateService, LastCheckedMarksOnlySuccessfulChecks)
{
    ScriptedFetch fetch;
    UpdateService service(QStringLiteral("1.0.0"), manifestAddress, {.fetch = fetch.function()});
    QSignalSpy lastCheckedChanges(&service, &UpdateService::lastCheckedChanged);
    EXPECT_EQ(service.lastChecked(), std::nullopt);

    // Taken in UTC before the check, so the recorded time can be bracketed between this and the
    // time read after it.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QFuture<void> ended = service.check();
    fetch.answer(HttpFetchResult::response(204, {}));
    waitFor(ended);
    ASSERT_TRUE(service.lastChecked().has_value());
    const QDateTime checked = *service.lastChecked();
    EXPECT_GE(checked, before);
    EXPECT_LE(checked, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(lastCheckedChanges.count(), 1);

    ended = service.check();
    fetch.answer(HttpFetchResult::response(500, {}));
    waitFor(ended);
    EXPECT_EQ(service.state(), UpdateService::State::failed(serverErrorText()));
    // A failed check keeps the time of the last good one and emits no change, as the count still
    // at 1 confirms.
    EXPECT_EQ(service.lastChecked(), checked);
    EXPECT_EQ(lastCheckedChanges.count(), 1);

    // A transfer given up from outside ends at idle, with no message.
    ended = service.check();
    fetch.giveUp();
    waitFor(ended);
    EXPECT_EQ(service.state(), UpdateService::State::idle());
    EXPECT_EQ(service.lastChecked(), checked);
}

// Covers both moments a transfer can be cancelled: while the service is waiting, and before the
// transport has even returned its future. Either must leave the service able to check again.
TEST(UpdateService, AGivenUpTransferEndsTheCheckSoTheNextOneRuns)
{
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "given up before the transport returns" : "given up while it runs");
        ScriptedFetch fetch;
        fetch.giveUpNext = atOnce;
        UpdateService service(QStringLiteral("1.0.0"), manifestAddress, {.fetch = fetch.function()});
        QSignalSpy stateChanges(&service, &UpdateService::stateChanged);

        const QFuture<void> ended = service.check();
        if (atOnce) {
            EXPECT_TRUE(ended.isFinished()) << "an answer already there ends the check inside the call";
        } else {
            EXPECT_EQ(service.state(), UpdateService::State::checking());
            fetch.giveUp();
        }
        waitFor(ended);
        // The transfer's future was cancelled, but the check's own future ends normally, because
        // the service was still there to settle at idle.
        EXPECT_FALSE(ended.isCanceled());
        EXPECT_EQ(service.state(), UpdateService::State::idle());
        // Checking and idle are both signalled, even when the whole check happens inside the call.
        EXPECT_EQ(stateChanges.count(), 2);

        const QFuture<void> next = service.check();
        // The count includes the abandoned transfer, so 2 proves that the new check was not turned
        // away as already running.
        EXPECT_EQ(fetch.requests.size(), 2);
        fetch.answer(HttpFetchResult::response(204, {}));
        waitFor(next);
        EXPECT_EQ(service.state(), UpdateService::State::upToDate());
    }
}

TEST(UpdateService, AServiceGoneBeforeTheTransferEndsTakesNoAnswer)
{
    // Both endings run after the service is destroyed; the answered one carries a newer version
    // that would have been published had the service lived.
    const std::pair<const char*, std::function<void(ScriptedFetch&)>> endings[] = {
        {"answered", [](ScriptedFetch& fetch) { fetch.answer(HttpFetchResult::response(200, manifest("1.5.0"))); }},
        {"given up", [](ScriptedFetch& fetch) { fetch.giveUp(); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        ScriptedFetch fetch;
        // Held by pointer so it can be destroyed in mid-transfer. The options type is spelled out
        // because make_unique cannot deduce a type from a bare braced list.
        auto service = std::make_unique<UpdateService>(QStringLiteral("1.0.0"), manifestAddress,
                                                       UpdateService::Options{.fetch = fetch.function()});
        const QFuture<void> ended = service->check();
        service.reset();

        end(fetch);
        // Gives queued callbacks a chance to run now, so one that still reached for the destroyed
        // service would do so within this test.
        QCoreApplication::processEvents();
        // Nothing is left to publish to; a caller waiting for the check is released.
        waitFor(ended);
        // Cancellation tells a waiting caller that the service went away, unlike a given-up
        // transfer on a living service, whose check ends uncancelled.
        EXPECT_TRUE(ended.isCanceled());
    }
}

TEST(UpdateService, UnreadableInstalledVersionFailsWithoutARequest)
{
    for (const QString& installed : {QStringLiteral("\u2014"), QString(), QStringLiteral("1.2.3.4")}) {
        SCOPED_TRACE(installed.toStdString());
        ScriptedFetch fetch;
        UpdateService service(installed, manifestAddress, {.fetch = fetch.function()});
        waitFor(service.check());
        EXPECT_EQ(service.state(), UpdateService::State::failed(UpdateService::errorDescription(
                                       UpdateService::CheckError::invalidVersion)));
        // The full wording is pinned here, unlike the other errors, because it tells the user what
        // to do instead.
        EXPECT_EQ(service.state().message(),
                  QStringLiteral("This build has no readable version. Open the releases page to check manually."));
        EXPECT_TRUE(fetch.requests.isEmpty());
        EXPECT_EQ(service.lastChecked(), std::nullopt);
    }
}

TEST(UpdateService, WithoutAUsableManifestAddressACheckDoesNothing)
{
    // The address must begin with https in lower case, although URL schemes ignore case, and must
    // have a host free of spaces. Plain http is refused too.
    for (const char* address : {"", "http://releases.sorvane.test/cleaner/latest.json",
                                "HTTPS://releases.sorvane.test/cleaner/latest.json", "https:///cleaner/latest.json",
                                "https://releases.sorvane.test /cleaner/latest.json"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(UpdateService::manifestURL(QString::fromUtf8(address)), std::nullopt);
        ScriptedFetch fetch;
        UpdateService service(QStringLiteral("1.0.0"), QString::fromUtf8(address), {.fetch = fetch.function()});
        QSignalSpy stateChanges(&service, &UpdateService::stateChanged);
        EXPECT_EQ(service.manifestURL(), std::nullopt);
        // Without an address the check ends inside the call and leaves the state at idle with no
        // signal, where an unreadable version would end as failed.
        EXPECT_TRUE(service.check().isFinished());
        EXPECT_EQ(service.state(), UpdateService::State::idle());
        EXPECT_EQ(stateChanges.count(), 0);
        EXPECT_TRUE(fetch.requests.isEmpty());
    }
    // The default build names no manifest, so it has no release check.
    if (UpdateService::builtInManifestAddress().isEmpty()) {
        EXPECT_FALSE(UpdateService::isConfigured());
    }
}

TEST(UpdateService, InstalledVersionAndBuildComeFromTheBundle)
{
    const AppBundle complete(QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.2.1")},
                                         {QStringLiteral("CFBundleVersion"), QStringLiteral("77")}},
                             QString());
    EXPECT_EQ(UpdateService::installedVersion(complete), QStringLiteral("3.2.1"));
    EXPECT_EQ(UpdateService::installedBuild(complete), QStringLiteral("77"));

    // The build is present but stored as a number, not as text, and the short version is missing;
    // both read as the dash.
    const AppBundle bare(QVariantMap{{QStringLiteral("CFBundleVersion"), 77}}, QString());
    EXPECT_EQ(UpdateService::installedVersion(bare), QStringLiteral("\u2014"));
    EXPECT_EQ(UpdateService::installedBuild(bare), QStringLiteral("\u2014"));

    EXPECT_EQ(UpdateService::installedVersion(),
              AppBundle::main().infoValue(QStringLiteral("CFBundleShortVersionString")).toString());
    EXPECT_EQ(UpdateService::shared().currentVersion(), UpdateService::installedVersion());
    EXPECT_EQ(UpdateService::shared().manifestURL(), UpdateService::manifestURL(UpdateService::builtInManifestAddress()));
}

// The service's own network transport, with the https manifest address
// rewritten to a plain-HTTP server on 127.0.0.1 just before it goes out, so
// the vetting sees the real address and no test leaves the machine.
class UpdateServiceOverLoopback : public ::testing::Test {
protected:
    // Keeps a proxy configured on the machine from taking the requests meant for the loopback
    // server.
    void SetUp() override { manager_.setProxy(QNetworkProxy::NoProxy); }

    // Runs one check with a fresh service over the real transport and returns its final state. A
    // timeout of 0 keeps the one the service set; a positive value replaces it for the request
    // that goes out.
    UpdateService::State check(int timeoutMilliseconds = 0)
    {
        const HttpFetch network = UpdateService::networkFetch(manager_);
        const HttpFetch toLoopback = [this, network, timeoutMilliseconds](const QNetworkRequest& request) {
            // Recorded before the rewrite, so tests see the address and timeout the service chose,
            // not the local ones.
            sent_.append(request);
            QNetworkRequest local = request;
            // The path alone is carried over, which is why the server sees /cleaner/latest.json.
            local.setUrl(server.url(request.url().path()));
            if (timeoutMilliseconds > 0)
                local.setTransferTimeout(timeoutMilliseconds);
            return network(local);
        };
        UpdateService service(QStringLiteral("1.4.0"), manifestAddress, {.fetch = toLoopback});
        [&] { waitFor(service.check()); }();
        return service.state();
    }

    LoopbackHttpServer server;
    // Grows by one entry for each request sent during a test.
    QList<QNetworkRequest> sent_;

private:
    // Declared after the server and therefore destroyed first, so its connections close while the
    // server still exists.
    QNetworkAccessManager manager_;
};

TEST_F(UpdateServiceOverLoopback, ReadsTheManifest)
{
    server.respond(200, manifest("1.5.0"), {"Content-Type: application/json"});
    const UpdateService::State state = check();
    ASSERT_EQ(state.kind(), UpdateService::State::Kind::available);
    EXPECT_EQ(state.release()->versionString, QStringLiteral("1.5.0"));

    ASSERT_EQ(sent_.size(), 1);
    EXPECT_EQ(sent_.first().url(), QUrl(manifestAddress));
    ASSERT_EQ(server.requests().size(), 1);
    // The raw request head shows what really went over the wire. The leading line breaks in the
    // searches below tie each header name to the start of a line.
    const QByteArray head = server.requests().first();
    EXPECT_TRUE(head.startsWith("GET /cleaner/latest.json HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nAccept: application/json")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nUser-Agent: DravikCleaner-Update-Check")) << head.toStdString();
}

TEST_F(UpdateServiceOverLoopback, JudgesStatusesAndBodies)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QList<QByteArray> headers;
        UpdateService::State expected;
    };
    // The redirect points at another path on the same server, so following it would reach the
    // server a second time and be counted.
    const Case cases[] = {
        {"204", 204, {}, {}, UpdateService::State::upToDate()},
        {"same version", 200, manifest("1.4.0"), {}, UpdateService::State::upToDate()},
        {"404", 404, "not here", {}, UpdateService::State::failed(serverErrorText())},
        {"500", 500, manifest("9.0.0"), {}, UpdateService::State::failed(serverErrorText())},
        {"redirect", 302, {}, {"Location: /cleaner/other.json"}, UpdateService::State::failed(serverErrorText())},
        {"malformed JSON", 200, "{\"version\": \"1.5.0\", \"page\": ", {},
         UpdateService::State::failed(noReleaseText())},
        {"pre-release", 200, manifest("1.5.0-rc.1"), {}, UpdateService::State::failed(noReleaseText())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.respond(c.status, c.body, c.headers);
        // The server is shared by all the cases, so requests are counted from here rather than
        // from zero.
        const qsizetype requestsBefore = server.requests().size();
        EXPECT_EQ(check(), c.expected);
        EXPECT_EQ(server.requests().size(), requestsBefore + 1);  // a redirect is not followed
    }
}

TEST_F(UpdateServiceOverLoopback, RefusesAnOversizedReply)
{
    // A valid manifest padded past the cap, declared and undeclared.
    QByteArray padded = manifest("1.5.0");
    // Inserted right after the opening brace with a trailing comma, so the JSON stays valid and
    // size is the sole reason to refuse it. The filler alone is as long as the cap, which puts the
    // whole over it.
    padded.insert(1, QByteArray("\"padding\":\"") + QByteArray(UpdateService::maximumManifestSize, 'x') + "\",");
    // A declared length can be judged up front; without one the limit has to hold while the body
    // is being read.
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared length" : "read to the end");
        server.respond(200, padded, {}, declared);
        EXPECT_EQ(check(), UpdateService::State::failed(serverErrorText()));
    }

    // Padded to the cap exactly, it is read.
    QByteArray atCap = manifest("1.5.0");
    // The sizeof term counts the 7 characters around the filler, leaving out the terminating zero.
    // The plain manifest is 72 bytes, so the filler is the cap minus 79 and the sum lands exactly
    // on the cap.
    const qsizetype fill = UpdateService::maximumManifestSize - atCap.size() - qsizetype(sizeof("\"p\":\"\",") - 1);
    atCap.insert(1, QByteArray("\"p\":\"") + QByteArray(fill, 'x') + "\",");
    // Guards the arithmetic above: a body one byte short would still pass the last check without
    // testing the boundary.
    ASSERT_EQ(atCap.size(), UpdateService::maximumManifestSize);
    server.respond(200, atCap, {}, false);
    EXPECT_EQ(check().kind(), UpdateService::State::Kind::available);
}

TEST_F(UpdateServiceOverLoopback, GivesUpWhenTheServerStaysSilent)
{
    server.stayQuiet();
    // The 50 ms limit applies to the outgoing copy, so the test need not sit out the service's own
    // 20 seconds, which the recorded request still shows.
    EXPECT_EQ(check(50), UpdateService::State::failed(QStringLiteral("The request timed out.")));
    EXPECT_EQ(sent_.first().transferTimeout(), 20000);
}

TEST_F(UpdateServiceOverLoopback, ReportsTheTransportErrorText)
{
    // Drops the connection without a reply, so the failure comes from the network layer and not
    // from a status.
    server.setHandler([](QTcpSocket& socket, const QByteArray&) { socket.abort(); });
    const UpdateService::State state = check();
    ASSERT_EQ(state.kind(), UpdateService::State::Kind::failed);
    // The wording belongs to Qt and may vary, so the test asks for some text that differs from the
    // two fixed messages instead of pinning it.
    EXPECT_FALSE(state.message().isEmpty());
    EXPECT_NE(state.message(), serverErrorText());
    EXPECT_NE(state.message(), noReleaseText());
}
