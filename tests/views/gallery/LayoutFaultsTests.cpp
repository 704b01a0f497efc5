/*
 * Builds a small window for each case in a table, shows it off screen and compares the faults
 * found with the wording the case expects. The cases run through one loop, which makes a fresh
 * window each time, so no widget carries over from one case to the next.
 */
#include "views/gallery/Gallery.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A small window for each fault the gallery looks for, and one without.
TEST(LayoutFaults, FindsWhatACutOrSqueezedWindowShows)
{
    const QString sentence = QStringLiteral("A sentence long enough to need more room than it is given here");
    struct Case {
        const char* what;
        std::function<void(QWidget&)> build;
        QString expected;  // a part of the one fault; empty: no fault
    };
    // The faulty cases give the window no layout and set positions by hand, since a layout would
    // make room and undo the fault. Two labels 20 px high at 0 and 10, for example, share the rows
    // 10 to 19.
    const Case cases[] = {
        {"a window whose texts fit",
         [&](QWidget& window) {
             auto* column = new QVBoxLayout(&window);
             auto* label = new QLabel(sentence, &window);
             label->setWordWrap(true);
             column->addWidget(label);
             column->addWidget(new QPushButton(QStringLiteral("Scan"), &window));
         },
         QString()},
        {"a line of text narrower than its words",
         [&](QWidget& window) { (new QLabel(sentence, &window))->setGeometry(0, 0, 80, 20); },
         QStringLiteral("text needs")},
        {"a wrapped text lower than its lines",
         [&](QWidget& window) {
             auto* label = new QLabel(sentence, &window);
             label->setWordWrap(true);
             label->setGeometry(0, 0, 120, 16);
         },
         QStringLiteral("wrapped text needs")},
        {"a button its parent cuts",
         [](QWidget& window) {
             auto* holder = new QWidget(&window);
             holder->setGeometry(0, 0, 60, 40);
             auto* button = new QPushButton(QStringLiteral("Measure storage"), holder);
             // The button gets the full size it asks for, so its own size passes and only the 60
             // px holder can be at fault.
             button->setGeometry(0, 0, button->sizeHint().width(), button->sizeHint().height());
         },
         QStringLiteral("is cut by")},
        {"a column squeezed below its layout",
         [&](QWidget& window) {
             auto* column = new QWidget(&window);
             auto* layout = new QVBoxLayout(column);
             for (int i = 0; i < 6; ++i)
                 layout->addWidget(new QPushButton(QStringLiteral("Row %1").arg(i), column));
             // Six buttons stacked with spacing need far more than 60 px. The column is in no
             // layout, so nothing enlarges it.
             column->setGeometry(0, 0, 200, 60);
         },
         QStringLiteral("its layout needs")},
        {"a scrolling column wider than its room",
         [&](QWidget& window) {
             auto* scroll = new QScrollArea(&window);
             scroll->setGeometry(0, 0, 200, 200);
             scroll->setWidgetResizable(true);
             scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             auto* content = new QWidget;
             // A resizable scroll area does not shrink its content below this minimum, so 400 px
             // stand in a viewport of at most 200.
             content->setMinimumWidth(400);
             scroll->setWidget(content);
         },
         QStringLiteral("wider than the room")},
        {"two texts on top of each other",
         [](QWidget& window) {
             (new QLabel(QStringLiteral("Smart Scan"), &window))->setGeometry(0, 0, 120, 20);
             (new QLabel(QStringLiteral("Find caches"), &window))->setGeometry(0, 10, 120, 20);
         },
         QStringLiteral("overlaps")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(400, 300);
        c.build(window);
        window.show();
        // Showing a window and laying it out post further events, so a few turns let the sizes
        // settle before they are measured.
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
        const QStringList faults = Gallery::layoutFaults(window);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        } else {
            // One matching fault is enough; others may stand beside it, as a squeezed column can
            // also push its buttons past its edge.
            EXPECT_FALSE(faults.filter(c.expected).isEmpty()) << faults.join(u'\n').toStdString();
        }
    }
}

}  // namespace
