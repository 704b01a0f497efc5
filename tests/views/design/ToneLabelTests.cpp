#include "views/design/ToneLabel.h"

#include <gtest/gtest.h>

namespace {

// A wrapped label made before its text is known (a message filled in later)
// is never asked for a negative height, and fits the text it is given.
TEST(ToneLabel, AWrappedLabelMadeEmptyFitsTheTextItIsGivenLater)
{
    Design::ToneLabel label(QString(), 13);
    label.setWrapWidth(200);
    EXPECT_GE(label.minimumHeight(), 0);

    label.setLabelText(QStringLiteral("The folder could not be read because it was moved while the scan was "
                                      "running; choose it again to measure it."));
    EXPECT_EQ(label.width(), 200);
    EXPECT_EQ(label.height(), label.heightForWidth(200));
    EXPECT_GT(label.height(), 2 * label.fontMetrics().height()) << "several lines";
}

}  // namespace
