#include "views/Components/Confirmer.h"

#include "views/design/Alert.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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
        QPointer<Design::Alert> alert = openAlert(window, answer);
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->messageLabel()->textFormat(), Qt::PlainText);
        ASSERT_EQ(alert->buttons().size(), 2);
        EXPECT_EQ(alert->buttons()[0]->text(), QStringLiteral("Send and ask"));
        EXPECT_EQ(alert->buttons()[1]->text(), QStringLiteral("Cancel"));
        EXPECT_FALSE(answer);
        const std::string how = c.how;
        if (how == "confirm")
            QTest::mouseClick(alert->buttons()[0], Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(alert->buttons()[1], Qt::LeftButton);
        else
            QTest::keyClick(alert, Qt::Key_Escape);
        EXPECT_EQ(answer, c.expected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alert);
    }
}
