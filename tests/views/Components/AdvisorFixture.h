#pragma once

#include "platform/Preferences.h"
#include "viewmodels/AIAdvisor/AIAdvisor.h"

#include <QCoreApplication>
#include <QObject>
#include <QSemaphore>
#include <QUuid>

#include <atomic>
#include <memory>

// A shared advisor for the controls, on its own preference store, whose
// tools are fakes: `found` decides what the lookup finds, and a request runs
// until the fixture opens its gate (or is destroyed), then answers `reply`.
class AdvisorFixture : public QObject {
public:
    // `holdLookups`: a lookup never ends while the fixture lives.
    explicit AdvisorFixture(QList<AIProvider> found = AIProviders::allCases(), QObject* parent = nullptr,
                            bool holdLookups = false)
        : QObject(parent), found_(std::move(found)), holdLookups_(holdLookups),
          preferences_(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/advisor-")
                       + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json")),
          advisor_(std::make_unique<AIAdvisor>(service(), preferences_))
    {
    }

    ~AdvisorFixture() override
    {
        gate_->release(1000);
        lookupGate_->release(1000);
        advisor_.reset();
    }

    AIAdvisor& advisor() { return *advisor_; }
    Preferences& preferences() { return preferences_; }
    int runs() const { return *runs_; }

    // Runs the lookup to its end.
    AdvisorFixture& lookUp()
    {
        advisor_->lookForProviders();
        while (!advisor_->hasLookedForProviders())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return *this;
    }

    // Starts a request that stays in `asking` until `answer`.
    AdvisorFixture& startAsking(AIProvider provider)
    {
        advisor_->giveConsent(provider);
        advisor_->ask(provider, {AIAdvisorItem{QUuid::createUuid(), QStringLiteral("x"), {}, {}, 1, QStringLiteral("g"), {}}},
                      AIAdvisorContext::cleanup);
        return *this;
    }

    // Lets the running request answer `reply` (the tool's reply text) and
    // waits for it to be published.
    void answer(const QString& reply)
    {
        *reply_ = reply;
        const QFuture<void> task = advisor_->task();
        gate_->release();
        while (!task.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    }

    // Makes the advisor's state `failed` with the text of a failing tool.
    AdvisorFixture& fail(const QString& standardError)
    {
        startAsking(AIProvider::claude);
        *failure_ = standardError;
        answer(QString());
        return *this;
    }

private:
    AIAdvisorService service()
    {
        return AIAdvisorService({
            .locate = [found = found_, hold = holdLookups_, gate = lookupGate_](AIProvider p) -> std::optional<QString> {
                if (hold) {
                    gate->acquire();
                    return std::nullopt;
                }
                return found.contains(p) ? std::optional(QStringLiteral("/fake/") + AIProviders::rawValue(p))
                                         : std::nullopt;
            },
            .run = [gate = gate_, reply = reply_, failure = failure_, runs = runs_](const QString&, const QStringList&,
                                                                                   const QString&, const QString&) {
                ++*runs;
                gate->acquire();
                if (!failure->isEmpty())
                    return AIAdvisorService::Output{1, {}, *failure, false};
                return AIAdvisorService::Output{
                    0, QStringLiteral(R"({"result":"%1"})").arg(QString(*reply).replace(QLatin1Char('"'), QStringLiteral("\\\""))),
                    {}, false};
            },
        });
    }

    QList<AIProvider> found_;
    bool holdLookups_ = false;
    std::shared_ptr<QSemaphore> lookupGate_ = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>();
    std::shared_ptr<QString> reply_ = std::make_shared<QString>();
    std::shared_ptr<QString> failure_ = std::make_shared<QString>();
    std::shared_ptr<std::atomic<int>> runs_ = std::make_shared<std::atomic<int>>(0);
    Preferences preferences_;
    std::unique_ptr<AIAdvisor> advisor_;
};
