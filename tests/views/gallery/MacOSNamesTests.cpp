/*
 * Checks the search for macOS names at three levels: in plain strings, in the texts read from a
 * shown window, and in the list of allowed phrases. The first test fixes what counts as a name,
 * the second which texts of a window are read, and the third ties each allowance to a section of
 * the README. That last test reads the file from the source folder, so rewording the section can
 * fail it without a change in the code.
 */
#include "views/gallery/Gallery.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTabBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(MacOSNames, FindsTheNamesAsWordsAndPassesTheAllowedAndTheProgramsOwn)
{
    struct Case {
        const char* text;
        QStringList names;
    };
    // Names come back as the text spells them, in order. The path gives "MacOS" because that name
    // matches in any case, while "MacBook" has no word end after "Mac". In "Restart Finder, then
    // open Finder" the allowed phrase is taken out first, which leaves one "Finder" to report.
    const Case cases[] = {
        {"Scan this Mac", {QStringLiteral("Mac")}},
        {"CPU uses the Mac\u2019s total capacity.", {QStringLiteral("Mac")}},
        {"on many Apple Silicon Macs", {QStringLiteral("Macs")}},
        {"Time Machine snapshots; a virtual machine", {}},
        {"MacBook Pro", {}},
        {"Reserved by macOS - freed", {QStringLiteral("macOS")}},
        {"/Applications/Safari.app/Contents/MacOS/Safari", {QStringLiteral("MacOS")}},
        {"Show in Finder", {QStringLiteral("Finder")}},
        {"Duplicate Finder", {}},
        {"Orphan Finder", {}},
        {"Grant Full Disk Access", {QStringLiteral("Full Disk Access")}},
        {"Show system monitor in menu bar", {QStringLiteral("menu bar")}},
        {"Restart Menu Bar (SystemUIServer)", {QStringLiteral("Menu Bar")}},
        {"the menu-bar monitor", {QStringLiteral("menu-bar")}},
        {"Restart Finder", {}},
        {"Restart Finder, then open Finder", {QStringLiteral("Finder")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Gallery::macOSNames(QString::fromUtf8(c.text)), c.names);
    }
}

// What a widget paints itself is read as well as what it holds.
class PaintedName : public QWidget {
protected:
    // The words exist only while the widget paints; no property holds them, so reading properties
    // alone would miss them.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignLeft, QStringLiteral("Drawn for this Mac"));
    }
};

TEST(MacOSNames, ReadsEveryKindOfVisibleTextAndNoHiddenOne)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* column = new QVBoxLayout(&window);
    // The tags split the name, so a search of the raw string would not find it.
    auto* wrapped = new QLabel(QStringLiteral("Grant <b>Full Disk</b> Access"), &window);
    wrapped->setWordWrap(true);
    column->addWidget(wrapped);
    auto* tabs = new QTabBar(&window);
    tabs->addTab(QStringLiteral("Storage"));
    tabs->addTab(QStringLiteral("About macOS"));
    column->addWidget(tabs);
    auto* list = new QListWidget(&window);
    for (int row = 0; row < 60; ++row)
        list->addItem(row == 59 ? QStringLiteral("Show in Finder") : QStringLiteral("Row %1").arg(row));
    // At 60 px only the first few of the 60 rows fit, which leaves the last one, with the name in
    // it, out of view.
    list->setFixedHeight(60);
    column->addWidget(list);
    auto* painted = new PaintedName;
    // A plain widget has no size hint, so without this the layout could leave it no height to
    // paint in.
    painted->setMinimumHeight(20);
    column->addWidget(painted);
    auto* hidden = new QLabel(QStringLiteral("Hidden on this Mac"), &window);
    column->addWidget(hidden);
    // A child hidden explicitly stays hidden when its window is shown.
    hidden->hide();
    window.setToolTip(QStringLiteral("A tooltip names the menu bar"));
    window.resize(400, 300);
    window.show();

    const QStringList texts = Gallery::visibleTexts(window);
    EXPECT_TRUE(texts.contains(QStringLiteral("Grant Full Disk Access"))) << "rich text, read as shown";
    EXPECT_TRUE(texts.contains(QStringLiteral("About macOS"))) << "a tab";
    EXPECT_TRUE(texts.contains(QStringLiteral("Show in Finder"))) << "a list item scrolled out of view";
    EXPECT_TRUE(texts.contains(QStringLiteral("Drawn for this Mac"))) << "a painted text";
    EXPECT_FALSE(texts.contains(QStringLiteral("Hidden on this Mac")));
    // The four texts expected above give one entry each; counting the hidden label or the tooltip
    // as well would make it more.
    EXPECT_EQ(Gallery::macOSWordings(window).size(), 4) << Gallery::macOSWordings(window).join('\n').toStdString();
}

// The allowed names are those of items the README lists as not working here.
TEST(MacOSNames, EveryAllowedNameIsOneTheReadmeListsAsNotWorkingHere)
{
    QFile readme(QStringLiteral(SORVANE_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("## What it does not do here"));
    ASSERT_GE(start, 0);
    // The section ends at the next heading of the same level. The space after the signs keeps a
    // deeper "###" heading inside it, and if no heading follows, the section runs to the end of
    // the file.
    const qsizetype end = text.indexOf(QStringLiteral("\n## "), start + 1);
    // Joining the lines with single spaces lets an entry match even where the README wraps it.
    const QString list = text.mid(start, end < 0 ? -1 : end - start).simplified();
    for (const Gallery::Allowance& allowed : Gallery::allowedMacOSNames()) {
        SCOPED_TRACE(allowed.phrase);
        // Several phrases may rest on one README entry: both allowed ones here point to
        // "Restarting Finder".
        EXPECT_TRUE(list.contains(QString::fromUtf8(allowed.listed)));
    }
}

}  // namespace
