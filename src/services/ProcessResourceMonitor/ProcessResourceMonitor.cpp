/*
 * Drives a loop: setActive starts it, runPass samples on the executor, apply stores the rows, and
 * a single-shot timer leads to the next pass. The timer starts only after a pass is applied, so
 * passes of one loop do not overlap. Each switch on or off raises a generation number, and an
 * answer with an older number is dropped, so a stopped loop cannot overwrite a newer one's rows.
 */
#include "services/ProcessResourceMonitor/ProcessResourceMonitor.h"

#include "logic/scanning/AppInfoFetcher.h"
#include "platform/Continuations.h"

#include <QSet>

ProcessResourceMonitor::ProcessResourceMonitor(QObject* parent) : ProcessResourceMonitor(Options{}, parent) {}

ProcessResourceMonitor::ProcessResourceMonitor(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
    rest_.setSingleShot(true);
    connect(&rest_, &QTimer::timeout, this, [this] { runPass(); });
}

ProcessResourceMonitor::~ProcessResourceMonitor()
{
    passStop_.request_stop();
}

void ProcessResourceMonitor::setActive(bool active)
{
    // Activating twice neither restarts the loop nor warms it up again.
    if (active == isSampling_)
        return;
    isSampling_ = active;
    ++generation_;
    rest_.stop();
    // A pass in flight stops at its next process; its answer is dropped.
    passStop_.request_stop();
    // A stop request cannot be taken back, so later passes need a new source or they would start
    // already stopped.
    passStop_ = std::stop_source();
    sampler_.reset();
    if (!active)
        return;
    isWarmingUp_ = true;
    samplingFailed_ = false;
    changedProcessCount_ = 0;
    // A new sampler for every activation: its first pass has nothing to compare with.
    sampler_ = options_.makeSampler ? std::shared_ptr<ProcessResourceSampler>(options_.makeSampler())
                                    : std::make_shared<ProcessResourceSampler>();
    Q_EMIT changed();
    runPass();
}

void ProcessResourceMonitor::runPass()
{
    if (!isSampling_ || !sampler_)
        return;
    const quint64 generation = generation_;
    // The pass holds its own reference, so setActive can drop sampler_ while it is still in use.
    std::shared_ptr<ProcessResourceSampler> sampler = sampler_;
    QFuture<ProcessResourceSample> pass =
        executor_.run([sampler](const CancelToken& cancel) { return sampler->sample(cancel); }, passStop_.get_token());
    Continuations::whenFinished(pass, this, [this, generation](std::optional<ProcessResourceSample> sample) {
        // A pass of a stopped or replaced loop is dropped.
        if (!sample || generation != generation_ || !isSampling_)
            return;
        apply(std::move(*sample));
        rest_.start(options_.rest);
    });
}

void ProcessResourceMonitor::apply(ProcessResourceSample sample)
{
    QSet<QString> present;
    for (const ProcessResourceConsumer& row : sample.consumers)
        if (row.applicationPath)
            present.insert(*row.applicationPath);
    // Bundles absent from this sample are forgotten, which keeps both caches as small as the list
    // and has a returning application looked up anew.
    icons_.removeIf([&](const auto& entry) { return !present.contains(entry.key()); });
    names_.removeIf([&](const auto& entry) { return !present.contains(entry.key()); });
    for (ProcessResourceConsumer& row : sample.consumers) {
        if (!row.applicationPath)
            continue;
        const QString& bundle = *row.applicationPath;
        // An empty answer is cached too, so a bundle without an icon is not searched at every
        // pass.
        if (!icons_.contains(bundle))
            icons_.insert(bundle, options_.iconFile ? options_.iconFile(bundle) : AppInfoFetcher::iconFile(bundle));
        // The first name seen for a bundle stays while it is listed; its other rows take the same
        // name.
        if (!names_.contains(bundle))
            names_.insert(bundle, row.name);
        row.name = names_.value(bundle);
    }
    consumers_ = std::move(sample.consumers);
    protectedProcessCount_ = sample.protectedProcessCount;
    changedProcessCount_ = sample.changedProcessCount;
    samplingFailed_ = sample.samplingFailed;
    isWarmingUp_ = sample.isWarmingUp;
    ++appliedPasses_;
    Q_EMIT changed();
}

std::optional<QString> ProcessResourceMonitor::iconFile(const ProcessResourceConsumer& consumer) const
{
    if (!consumer.applicationPath)
        return std::nullopt;
    const auto found = icons_.constFind(*consumer.applicationPath);
    if (found == icons_.constEnd() || found->isEmpty())
        return std::nullopt;
    return *found;
}
