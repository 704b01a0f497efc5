#include "platform/SerialExecutor.h"

#include <system_error>
#include <thread>

SerialExecutor::SerialExecutor(const QString& name, Ending ending)
    : endingMode_(ending),
      endingSource_(ending == Ending::stopsWorkAndLeaves ? std::stop_source() : std::stop_source(std::nostopstate)),
      ending_(endingSource_.get_token()),
      pool_(std::make_unique<QThreadPool>())
{
    pool_->setMaxThreadCount(1);
    pool_->setExpiryTimeout(-1);
    pool_->setObjectName(name);
}

SerialExecutor::~SerialExecutor()
{
    if (endingMode_ == Ending::waitsForWork) {
        pool_->waitForDone();
        return;
    }
    // Every work sees its token turn true; what has not started is dropped
    // (its future ends cancelled) and what runs ends by itself, elsewhere.
    endingSource_.request_stop();
    pool_->clear();
    if (pool_->waitForDone(0))
        return;
    QThreadPool* pool = pool_.release();
    try {
        std::thread([pool] {
            pool->waitForDone();
            delete pool;
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the pool, and the work in it, are left as they are.
    }
}

void SerialExecutor::waitForIdle()
{
    pool_->waitForDone();
}
