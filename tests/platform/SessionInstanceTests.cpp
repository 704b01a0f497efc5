#include "platform/SessionInstance.h"

#include "support/PrivateSessionBus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kName = QStringLiteral("com.sorvane.tests.Instance");

class SessionInstanceTest : public PrivateBusTest {};

}  // namespace

// One program per session: the first start holds the name, a later one asks
// it to show itself and ends; once the first has gone, the next start holds
// the name again.
TEST_F(SessionInstanceTest, ALaterStartHandsOverToTheRunningOne)
{
    auto first = std::make_unique<SessionInstance>(kName, *serverConnection);
    QSignalSpy asked(first.get(), &SessionInstance::activationRequested);
    ASSERT_EQ(first->claim(), SessionInstance::Role::first);

    {
        SessionInstance later(kName, *clientConnection);
        EXPECT_EQ(later.claim(), SessionInstance::Role::forwarded);
        EXPECT_EQ(asked.count(), 1);
    }
    {
        SessionInstance again(kName, *clientConnection);
        EXPECT_EQ(again.claim(), SessionInstance::Role::forwarded);
        EXPECT_EQ(asked.count(), 2);
    }

    first.reset();
    SessionInstance next(kName, *clientConnection);
    EXPECT_EQ(next.claim(), SessionInstance::Role::first);
}

// A holder that never answers does not keep a start from running, and
// without a session bus every start runs on its own.
TEST_F(SessionInstanceTest, WithoutAnAnsweringHolderOrABusTheStartRunsAlone)
{
    // The name held by a connection that serves no "Activate".
    ASSERT_TRUE(serverConnection->registerService(kName));
    SessionInstance later(kName, *clientConnection, 300);
    EXPECT_EQ(later.claim(), SessionInstance::Role::alone);

    SessionInstance noBus(kName, QDBusConnection(QStringLiteral("sorvane-no-bus")));
    EXPECT_EQ(noBus.claim(), SessionInstance::Role::alone);
}
