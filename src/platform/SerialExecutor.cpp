#include "platform/SerialExecutor.h"

SerialExecutor::SerialExecutor(const QString& name)
{
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
    pool_.setObjectName(name);
}

SerialExecutor::~SerialExecutor()
{
    pool_.waitForDone();
}

void SerialExecutor::waitForIdle()
{
    pool_.waitForDone();
}
