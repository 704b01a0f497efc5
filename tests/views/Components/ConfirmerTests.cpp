/*
 * Answers the standard confirmer's alert with simulated clicks and key presses and checks which
 * boolean reaches the callback. Each case builds its own window, asks, finds the alert among that
 * window's children, answers it one way, and then delivers the deferred deletions to check that
 * the alert has gone. The answer is kept in an optional, so that no answer yet, a refusal and a
 * confirmation stay three different states.
 */
#include "views/Components/Confirmer.h"

#include "logic/utilities/AppIdentity.h"

#include "views/design/Alert.h"
#include "views/design/Button.h"
#include "views/design/FocusRing.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The question is still open when this returns, because the answer arrives through the callback
// later. The callback holds a reference to the caller's optional, which therefore has to outlive
// the alert. The message contains markup, which gives the caller's check for the plain text format
// its point.
Design::Alert* openAlert(QWidget& parent, std::optional<bool>& answer)
{
    Confirmer::standard().ask(&parent, {QStringLiteral("Send this list to Codex?"), QStringLiteral("<b>plain</b>"),
                                        QStringLiteral("Send and ask"), QStringLiteral("Cancel")},
                              [&answer](bool confirmed) { answer = confirmed; });
    return parent.findChild<Design::Alert*>();
}

}  // namespace

TEST(StandardConfirmer, AnswersTrueOnlyForTheConfirmingButton)
{
    const struct {
        const char* how;
        bool expected;
    } cases[] = {{"confirm", true}, {"cancel", false}, {"escape", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QWidget window;
        window.show();
        std::optional<bool> answer;
        // A QPointer turns null when its object is destroyed, which the last check of the loop
        // relies on; a raw pointer would dangle there.
        QPointer<Design::Alert> alert = openAlert(window, answer);
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->messageLabel()->textFormat(), Qt::PlainText);
        // The question is the alert's heading; the title bar, too narrow
        // for it, names the program.
        EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alert.title"))->text(),
                  QStringLiteral("Send this list to Codex?"));
        EXPECT_EQ(alert->windowTitle(), AppIdentity::name());
        ASSERT_EQ(alert->buttons().size(), 2);
        EXPECT_EQ(alert->buttons()[0]->text(), QStringLiteral("Send and ask"));
        EXPECT_EQ(alert->buttons()[1]->text(), QStringLiteral("Cancel"));
        // Checks that the optional is empty, not that it holds false: opening the alert must not
        // answer anything.
        EXPECT_FALSE(answer);
        // Comparing the char pointer itself with == would compare addresses, hence the
        // std::string.
        const std::string how = c.how;
        if (how == "confirm")
            QTest::mouseClick(alert->buttons()[0], Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(alert->buttons()[1], Qt::LeftButton);
        else
            QTest::keyClick(alert, Qt::Key_Escape);
        // An empty optional equals neither true nor false, so a callback that never ran fails here
        // for the cancel and escape cases too.
        EXPECT_EQ(answer, c.expected);
        // A deferred deletion is only a posted event, and no event loop is running here to deliver
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alert);
    }
}

TEST(StandardConfirmer, ADestructiveQuestionIsNeverConfirmedByReturn)
{
    // The removal is drawn as the destructive button and is not the default:
    // Return and Enter answer as Cancel does, only a press of the button
    // itself confirms. A question that removes nothing keeps Return on its
    // confirming button.
    const struct {
        const char* how;
        bool destructive;
        std::optional<bool> expected;
    } cases[] = {
        {"return", true, false}, {"enter", true, false}, {"space", true, false},
        {"press", true, true},   {"return", false, true},
    };
    // The program watches where focus comes from from its start.
    Design::installFocusRings();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.destructive ? ", destructive" : ", not destructive"));
        QWidget window;
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        std::optional<bool> answer;
        // Asked from the keyboard, as by Return on the page's button.
        QTest::keyClick(&window, Qt::Key_Return);
        Confirmer::standard().ask(&window,
                                  {QStringLiteral("Remove selected leftovers?"), QStringLiteral("Files will be moved."),
                                   QStringLiteral("Remove 2 items"), QStringLiteral("Cancel"), c.destructive},
                                  [&answer](bool confirmed) { answer = confirmed; });
        QPointer<Design::Alert> alert = window.findChild<Design::Alert*>();
        ASSERT_TRUE(alert);
        // The cast gives null for a button of another class; look() exists on the design's own
        // button, so both casts are asserted before use.
        auto* confirm = qobject_cast<Design::Button*>(alert->buttons()[0]);
        auto* cancel = qobject_cast<Design::Button*>(alert->buttons()[1]);
        ASSERT_TRUE(confirm && cancel) << "the design's buttons";
        EXPECT_EQ(confirm->look().style,
                  c.destructive ? Design::Button::Style::destructive : Design::Button::Style::prominent);
        EXPECT_EQ(confirm->isDefault(), !c.destructive);
        EXPECT_EQ(cancel->isDefault(), c.destructive);
        // As the desktop does, the alert comes forward.
        alert->activateWindow();
        // hasFocus() and QApplication::focusWidget() go by the active window. Without this wait
        // the keys below could reach the window behind the alert.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == alert; }));
        if (c.destructive) {
            EXPECT_TRUE(cancel->hasFocus()) << "the alert opens on Cancel";
            EXPECT_TRUE(Design::showsFocusRing(cancel)) << "and shows it";
        }

        const std::string how = c.how;
        // The keys go to whichever widget holds the focus, not to a named button, so the opening
        // focus is tested as well. In the space case the focus is on Cancel, Space presses it, and
        // the answer is false.
        if (how == "return")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else if (how == "enter")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        else if (how == "space")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        else
            QTest::mouseClick(confirm, Qt::LeftButton);
        EXPECT_EQ(answer, c.expected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alert) << "the alert closed";
    }
}
