/*
 * Checks where the pages' folder dialogs open and what a dialog passes back to its caller. The
 * fixture moves the process into a scratch folder first, so a dialog that merely used the working
 * directory would show the wrong folder. One test goes through each page's own entry point, the
 * other builds a dialog directly and both accepts and rejects it.
 */
#include "support/Fixture.h"
#include "views/Components/FolderDialog.h"
#include "views/DuplicateFinder/DuplicateFinderView.h"
#include "views/Settings/SettingsServices.h"
#include "views/SimilarPhotos/SimilarPhotosView.h"
#include "views/SpaceExplorer/SpaceExplorerView.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListView>

#include <gtest/gtest.h>

namespace {

class FolderDialogTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        // The program may be started from anywhere: the dialogs must not
        // open where it was started.
        workingFolder = QDir::currentPath();
        // The folder has to exist before the next line, since QDir::setCurrent() fails on a
        // missing one and would leave the working directory as it was.
        Fixture::makeDir(scratch() + QStringLiteral("/started-here"));
        QDir::setCurrent(scratch() + QStringLiteral("/started-here"));
    }
    // The working directory belongs to the whole process, so tests that run later would inherit
    // the scratch folder without this.
    void TearDown() override { QDir::setCurrent(workingFolder); }

    // Resolves symbolic links, so that two spellings of one folder compare equal. Qt returns an
    // empty string for a path that does not exist, so both sides need existing folders.
    static QString canonical(const QString& path) { return QDir(path).canonicalPath(); }

    QString workingFolder;
};

TEST_F(FolderDialogTest, EveryPageOpensItsDialogInTheHomeFolder)
{
    struct Case {
        const char* page;
        // The pages' callbacks differ, one path for three of them and a list for Settings; the
        // wrapper hides that from the loop.
        std::function<void(QWidget*)> open;
    };
    const Case cases[] = {
        {"Space Explorer", [](QWidget* parent) { SpaceExplorerView::chooseWithDialog(parent, [](const QString&) {}); }},
        {"Similar Photos", [](QWidget* parent) { SimilarPhotosView::chooseWithDialog(parent, [](const QString&) {}); }},
        {"Duplicate Finder", [](QWidget* parent) { DuplicateFinderView::chooseWithDialog(parent, [](const QString&) {}); }},
        {"Settings", [](QWidget* parent) { SettingsServicesDefaults::pickFolders(parent, [](const QStringList&) {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        QWidget parent;
        c.open(&parent);
        // The dialog is found only because it is made a child of the given parent.
        auto* dialog = parent.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(canonical(dialog->directory().path()), canonical(home()));
        dialog->reject();
    }
}

TEST_F(FolderDialogTest, OpensWhereAskedAndAnswersOnlyAnAcceptedChoice)
{
    const QString projects = home() + QStringLiteral("/Projects");
    Fixture::makeDir(projects + QStringLiteral("/a"));
    Fixture::makeDir(projects + QStringLiteral("/b"));
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        QWidget parent;
        // Stays empty unless the callback runs, which tells a rejected dialog from one that
        // answered with an empty list.
        std::optional<QStringList> chosen;
        QFileDialog* dialog = FolderDialog::make(&parent,
                                                 {.title = QStringLiteral("Choose"),
                                                  .acceptLabel = QStringLiteral("Scan"),
                                                  .note = QStringLiteral("Nothing is changed."),
                                                  .startFolder = projects,
                                                  .multiple = true,
                                                  .readOnly = true,
                                                  .keepLinks = false},
                                                 [&](const QStringList& folders) { chosen = folders; });
        // open() returns at once, so the checks below can look at the dialog while it is showing;
        // exec() would block here.
        dialog->open();
        EXPECT_TRUE(dialog->isVisible()) << "opened, not run";
        EXPECT_EQ(canonical(dialog->directory().path()), canonical(projects));
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Scan"));
        // This object name belongs to the list inside Qt's own widget dialog; a native dialog has
        // no such child.
        EXPECT_EQ(dialog->findChild<QListView*>(QStringLiteral("listView"))->selectionMode(),
                  QAbstractItemView::ExtendedSelection);
        const auto* note = dialog->findChild<QLabel*>(QStringLiteral("folderDialog.note"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QStringLiteral("Nothing is changed."));
        EXPECT_EQ(note->textFormat(), Qt::PlainText);
        dialog->selectFile(projects + QStringLiteral("/a"));
        // QFileDialog declares accept() protected while QDialog has it public. The cast gets past
        // that, and the virtual call still runs the file dialog's version.
        if (accept)
            static_cast<QDialog*>(dialog)->accept();
        else
            dialog->reject();
        EXPECT_EQ(chosen, accept ? std::optional<QStringList>(QStringList{projects + QStringLiteral("/a")})
                                 : std::nullopt);
    }
}

}  // namespace
