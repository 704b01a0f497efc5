#include "views/Components/PlainToolTip.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// What a tooltip shows: Qt renders it as rich text only when it looks like
// markup, so the text is judged the way QToolTip judges it.
QString shownText(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

TEST(PlainToolTipTest, ShowsOutsideTextExactlyAsWritten)
{
    const QString cases[] = {
        "Pictures",
        "/home/a/Tom & Jerry",
        "/home/a/&amp; folder",
        "<b>bold</b> <img src=x>",
        "Xcode\n/home/a/Library",
    };
    for (const QString& text : cases)
        EXPECT_EQ(shownText(plainToolTip(text)), text);
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
}

}  // namespace
