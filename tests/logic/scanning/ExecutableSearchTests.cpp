/*
 * Checks how ExecutableSearch::locate finds a program by name in an ordered list of folders.
 * Earlier folders win, and a .nvm/versions/node folder is searched through the bin folders of the
 * versions in it. The first test adds files step by step and searches again after each change,
 * while the second makes one listing fail.
 */
#include "logic/scanning/ExecutableSearch.h"

#include "platform/FileOperations.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"

#include <errno.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

class ExecutableSearchTest : public FixtureTest {
protected:
    static std::optional<QString> locate(const QString& name, const QStringList& folders)
    {
        return ExecutableSearch::locate(name, folders, FileOperations::standard());
    }
};

}  // namespace

TEST_F(ExecutableSearchTest, LooksInTheFoldersInOrder)
{
    const QString first = scratch() + "/first";
    const QString nvm = home() + "/.nvm/versions/node";
    const QStringList search = {first, scratch() + "/second", nvm};
    // Nothing has been written to these folders yet: the result is empty, not an error.
    EXPECT_EQ(locate("npm", search), std::nullopt);

    Fixture::writeExecutable(nvm + "/v20.1.0/bin/npm", "exit 0\n");
    EXPECT_EQ(locate("npm", search), nvm + "/v20.1.0/bin/npm");

    // This folder stands before the nvm one in the list, so the new file takes over from the match
    // found above.
    Fixture::writeExecutable(scratch() + "/second/npm", "exit 0\n");
    EXPECT_EQ(locate("npm", search), scratch() + "/second/npm");

    // A folder or a file that may not be executed is passed over.
    Fixture::makeDir(first + "/npm");
    // On a folder the execute bits mean that it may be entered, so a check of permissions alone
    // would take this folder for a program.
    ASSERT_EQ(::chmod((first + "/npm").toUtf8().constData(), 0755), 0);
    Fixture::writeFile(first + "/yarn", QByteArray("#!/bin/sh\n"));
    EXPECT_EQ(locate("npm", search), scratch() + "/second/npm");
    EXPECT_EQ(locate("yarn", search), std::nullopt);

    // A link to an executable counts.
    Fixture::makeLink(scratch() + "/second/npm", first + "/pnpm");
    EXPECT_EQ(locate("pnpm", search), first + "/pnpm");
}

TEST_F(ExecutableSearchTest, AVersionFolderThatCannotBeListedIsPassedOver)
{
    const QString nvm = home() + "/.nvm/versions/node";
    Fixture::writeExecutable(nvm + "/v20.1.0/bin/npm", "exit 0\n");
    Fixture::writeExecutable(scratch() + "/later/npm", "exit 0\n");
    FaultInjectingFileOperations files;
    // The nvm folder comes first and does hold npm, so the later match proves that the failed
    // listing did not end the search.
    files.failOn(FaultInjectingFileOperations::Op::list, nvm, EACCES);
    EXPECT_EQ(ExecutableSearch::locate("npm", {nvm, scratch() + "/later"}, files), scratch() + "/later/npm");
}
