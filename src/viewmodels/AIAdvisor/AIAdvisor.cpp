/*
 * Runs tool lookups and advice requests off the GUI thread and publishes their results on it. A
 * request goes from `ask`, which enters the asking state, through the service to `publish`, which
 * merges the advice and ends in idle or failed. The asking state is also the lock against a second
 * request, so each way out of `publish` has to leave it. Lookups run on an executor of their own
 * and do not touch that state.
 */
#include "viewmodels/AIAdvisor/AIAdvisor.h"

#include "models/Localizable.h"
#include "platform/Continuations.h"
#include "platform/Preferences.h"
#include "platform/SystemWords.h"

#include <QPromise>

#include <memory>


AIAdvisor::AIAdvisor(AIAdvisorService service, Preferences& defaults, QObject* parent)
    : QObject(parent), service_(std::move(service)), defaults_(defaults)
{
}

AIAdvisor::~AIAdvisor() = default;

AIAdvisor& AIAdvisor::shared()
{
    static auto* advisor = new AIAdvisor(AIAdvisorService(), Preferences::standard());
    return *advisor;
}

void AIAdvisor::lookForProviders()
{
    // The work gets its own copy of the service, so it does not reach through `this` from another
    // thread.
    const AIAdvisorService service = service_;
    QFuture<QList<AIProvider>> lookup =
        lookups_.run([service](const CancelToken&) { return service.availableProviders(); });
    Continuations::whenFinished(lookup, this, [this](std::optional<QList<AIProvider>> found) {
        // A withdrawn lookup leaves the tools unlooked-for: the next control
        // shown looks again.
        if (!found)
            return;
        // The list is stored before the flag is raised, so a listener reacting to the flag reads
        // the new tools. An empty list raises it too.
        providers_ = std::move(*found);
        Q_EMIT changed(Field::providers);
        hasLookedForProviders_ = true;
        Q_EMIT changed(Field::hasLookedForProviders);
    });
}

bool AIAdvisor::hasConsent(AIProvider provider) const
{
    return defaults_.boolValue(AIProviders::consentKey(provider), false);
}

void AIAdvisor::giveConsent(AIProvider provider)
{
    defaults_.setBool(AIProviders::consentKey(provider), true);
}

void AIAdvisor::ask(AIProvider provider, const QList<AIAdvisorItem>& items, AIAdvisorContext context)
{
    if (state_.kind == State::Kind::asking || !hasConsent(provider))
        return;
    setState(State::asking(provider));
    // `task()` finishes once the answer is published; it is cancelled
    // instead when the advisor goes first.
    auto published = std::make_shared<QPromise<void>>();
    published->start();
    task_ = published->future();
    const AIAdvisorService service = service_;
    QFuture<AIAdvisorService::Answer> answering = requests_.run(
        [service, items, context, provider](const CancelToken&) { return service.advise(items, context, provider); });
    // The callback keeps the promise alive. Dropped without running, it destroys the promise
    // unfinished, which cancels the future.
    Continuations::whenFinished(answering, this, [this, provider, published](std::optional<AIAdvisorService::Answer> answer) {
        // Whoever waits on `task()` must find the advice and the final state in place.
        publish(answer, provider);
        published->finish();
    });
}

void AIAdvisor::publish(const std::optional<AIAdvisorService::Answer>& answer, AIProvider provider)
{
    // A withdrawn request ends without advice, so another may start.
    if (!answer) {
        setState(State::idle());
        return;
    }
    if (answer->error) {
        setState(State::failed(message(*answer->error, provider)));
        return;
    }
    if (!answer->advice.isEmpty()) {
        // Merges by item id: with advice for A and B stored, an answer for B and C keeps A,
        // replaces B and adds C.
        advice_.insert(answer->advice);
        Q_EMIT changed(Field::advice);
    }
    setState(State::idle());
}

void AIAdvisor::dismissFailure()
{
    if (state_.kind == State::Kind::failed)
        setState(State::idle());
}

void AIAdvisor::setState(State state)
{
    state_ = std::move(state);
    Q_EMIT changed(Field::state);
}

QString AIAdvisor::message(const AIAdvisorError& error, AIProvider provider)
{
    const QString name = AIProviders::displayName(provider);
    switch (error.kind) {
    case AIAdvisorError::Kind::notSignedIn:
        return Localizable::tr("%1 is not signed in. Open Terminal, run it once and sign in, then try again.").arg(name);
    case AIAdvisorError::Kind::failed:
        if (error.text.isEmpty())
            return Localizable::tr("%1 could not be run.").arg(name);
        // Both values go in with one `arg` call, so a "%1" inside the error text stays literal.
        return Localizable::tr("%1 could not be run: %2").arg(name, error.text);
    case AIAdvisorError::Kind::noProvider:
        return SystemWords::tr("No AI command-line tool was found on this Mac.");
    case AIAdvisorError::Kind::timedOut:
        return Localizable::tr("%1 did not answer in time. Try again, or ask about a smaller category.").arg(name);
    case AIAdvisorError::Kind::unreadableReply:
        return Localizable::tr("%1 answered in a form that could not be read. Nothing was changed.").arg(name);
    case AIAdvisorError::Kind::other:
        return error.text;
    }
    return error.text;
}
