#pragma once

#include "models/AIAdvice.h"
#include "platform/SerialExecutor.h"
#include "services/AIAdvisor/AIAdvisorService.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

class Preferences;

// The one advisor of the whole program, on the GUI thread: the tools found,
// whether a request runs or failed, and the advice gathered so far for any
// item of any page. It runs at most one request at a time in the whole
// program, and only for a tool the user agreed to send lists to. It never
// selects, deselects or removes anything: pages decide what the advice means.
class AIAdvisor : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { asking, failed, idle };

        Kind kind = Kind::idle;
        AIProvider provider = AIProvider::claude;  // for `asking`
        QString message;                           // for `failed`: the finished user text

        static State asking(AIProvider provider) { return {Kind::asking, provider, {}}; }
        static State failed(QString message) { return {Kind::failed, AIProvider::claude, std::move(message)}; }
        static State idle() { return {}; }

        friend bool operator==(const State&, const State&) = default;
    };

    enum class Field { advice, state, providers, hasLookedForProviders };

    // `defaults` holds the consent flags; not owned, it must outlive the advisor.
    AIAdvisor(AIAdvisorService service, Preferences& defaults, QObject* parent = nullptr);
    ~AIAdvisor() override;

    // The process-wide advisor: the login-shell lookup, the real runner and
    // the standard preferences. Created on first use, never released.
    static AIAdvisor& shared();

    const QHash<QUuid, AIAdvice>& advice() const { return advice_; }
    const State& state() const { return state_; }
    const QList<AIProvider>& providers() const { return providers_; }
    bool hasLookedForProviders() const { return hasLookedForProviders_; }
    Preferences& defaults() const { return defaults_; }
    // The latest accepted request; finished when it has been published.
    QFuture<void> task() const { return task_; }

    // Starts a lookup of the tools off the GUI thread and returns at once.
    void lookForProviders();
    bool hasConsent(AIProvider provider) const;
    // Records the user's consent for the tool (the consent alert's "Send and ask").
    void giveConsent(AIProvider provider);
    // Starts a request, unless one runs anywhere in the program or the tool
    // has no consent; then nothing changes.
    void ask(AIProvider provider, const QList<AIAdvisorItem>& items, AIAdvisorContext context);
    // The banner's "Dismiss": back to `idle` when the state is still `failed`.
    void dismissFailure();

    // The user text for a failed request.
    static QString message(const AIAdvisorError& error, AIProvider provider);

Q_SIGNALS:
    // Emitted on every assignment of the field.
    void changed(AIAdvisor::Field field);

private:
    void publish(const std::optional<AIAdvisorService::Answer>& answer, AIProvider provider);
    void setState(State state);

    AIAdvisorService service_;
    Preferences& defaults_;
    QHash<QUuid, AIAdvice> advice_;
    State state_;
    QList<AIProvider> providers_;
    bool hasLookedForProviders_ = false;
    QFuture<void> task_;

    // Last: destroyed first, waiting for the running work.
    SerialExecutor lookups_{QStringLiteral("AIAdvisor.lookups")};
    SerialExecutor requests_{QStringLiteral("AIAdvisor.requests")};
};
