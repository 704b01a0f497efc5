/*
 * Checks the two functions behind a group's select button, which work on plain values without a
 * model. One tells whether every copy but the first file is selected, the other returns the
 * selection after a press. A press adds all copies if one is missing and otherwise removes them,
 * leaving other groups' paths alone.
 */
#include "viewmodels/DuplicateFinder/DuplicateGroupSelection.h"

#include <gtest/gtest.h>

namespace {

using DuplicateSelection::groupCandidatesSelected;
using DuplicateSelection::toggleGroupSelection;

// Only the path matters to the selection; the size is a filler.
DuplicateFile file(const char* path)
{
    return DuplicateFile{QString::fromLatin1(path), 1, {}, {}, {}};
}

// "/k" is the kept copy of every group below.
const QList<DuplicateFile> two{file("/k"), file("/b")};
const QList<DuplicateFile> four{file("/k"), file("/b"), file("/c"), file("/d")};

TEST(DuplicateGroupSelectionTest, OnePressMarksOrClearsTheCopies)
{
    struct Case {
        const char* name;
        QList<DuplicateFile> files;
        QSet<QString> before;
        bool allSelected;
        QSet<QString> afterToggle;
    };
    const Case cases[] = {
        {"two files, nothing selected", two, {}, false, {"/b"}},
        {"two files, the copy selected", two, {"/b"}, true, {}},
        {"four files, only the third selected", four, {"/c"}, false, {"/b", "/c", "/d"}},
        {"four files, all copies selected", four, {"/b", "/c", "/d"}, true, {}},
        {"another group's selection kept when adding", four, {"/x", "/y"}, false, {"/x", "/y", "/b", "/c", "/d"}},
        {"another group's selection kept when clearing", four, {"/x", "/b", "/c", "/d"}, true, {"/x"}},
        {"the kept copy is never added", four, {}, false, {"/b", "/c", "/d"}},
        {"a selected kept copy is never removed", two, {"/k", "/b"}, true, {"/k"}},
        {"one file: nothing to mark", {file("/only")}, {"/x"}, true, {"/x"}},
        {"no files", {}, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(groupCandidatesSelected(c.files, c.before), c.allSelected);
        const QSet<QString> after = toggleGroupSelection(c.files, c.before);
        EXPECT_EQ(after, c.afterToggle);
        // States the rule for every case: a press may keep an already selected kept copy, but
        // never introduces it.
        EXPECT_FALSE(after.contains(QStringLiteral("/k")) && !c.before.contains(QStringLiteral("/k")));
    }
}

}  // namespace
