/*
 * Checks the plain data behind a duplicate-file scan: totals over groups, the identity used to
 * notice a changed file, and the texts for skips, phases and errors. A group holds copies of one
 * content, and the totals assume that one copy of each group is kept. Identity comparison has to
 * be strict, since a single differing field marks a file as changed. Raw values are matched
 * exactly, and a skipped file builds its identifier from one of them.
 */
#include "models/DuplicateScan.h"

#include <gtest/gtest.h>

namespace {

// Sets the size in both places it is stored, so file and identity agree; the other identity fields
// keep their defaults.
DuplicateFile copy(const QString& path, qint64 size)
{
    DuplicateFile file;
    file.url = path;
    file.size = size;
    file.identity.size = size;
    return file;
}

TEST(DuplicateScanResultTest, CountsFilesAndReclaimableBytes)
{
    EXPECT_EQ(DuplicateScanResult{}.duplicateFileCount(), 0);
    EXPECT_EQ(DuplicateScanResult{}.reclaimableSize(), 0);

    DuplicateScanResult result;
    result.groups.append({QStringLiteral("a"), {copy("/x/1", 10), copy("/x/2", 10), copy("/x/3", 10)}});
    result.groups.append({QStringLiteral("b"), {copy("/x/4", 10), copy("/x/5", 10), copy("/x/6", 10)}});
    result.groups.append({QStringLiteral("c"), {copy("/x/7", 0), copy("/x/8", 0)}});
    // 3 + 3 + 2 = 8: every copy counts, including the one that would be kept.
    EXPECT_EQ(result.duplicateFileCount(), 8);
    // One copy per group is not reclaimable: 2 × 10 + 2 × 10 + 1 × 0 = 40. Empty files add to the
    // file count but free nothing.
    EXPECT_EQ(result.reclaimableSize(), 40);
}

TEST(DuplicateFileIdentityTest, AnySingleFieldIsAChange)
{
    const DuplicateFileIdentity base{1, 2, 3, 4, 5, 0};
    // Each call starts from a fresh copy of base, so changes never add up and every check below
    // concerns one field.
    const auto changed = [&](auto change) {
        DuplicateFileIdentity other = base;
        change(other);
        return other;
    };
    // The empty change is the control: it shows that copying alone keeps equality, so the
    // differences below come from the edited field.
    EXPECT_EQ(base, changed([](auto&) {}));
    EXPECT_NE(base, changed([](auto& i) { i.device = 9; }));
    EXPECT_NE(base, changed([](auto& i) { i.inode = 9; }));
    EXPECT_NE(base, changed([](auto& i) { i.size = 9; }));
    EXPECT_NE(base, changed([](auto& i) { i.modifiedSeconds = 9; }));
    EXPECT_NE(base, changed([](auto& i) { i.modifiedNanoseconds = 6; }));
    EXPECT_NE(base, changed([](auto& i) { i.flags = DuplicateFileIdentity::datalessFlag; }));
    // Equality doesn't require this, as hashes may collide, but it shows that the nanoseconds take
    // part in the hash.
    EXPECT_NE(qHash(base), qHash(changed([](auto& i) { i.modifiedNanoseconds = 6; })));
}

TEST(DuplicateSkipReasonTest, RawValuesLabelsAndIdentifiers)
{
    // A row without a reason is a raw text that must be refused; its label is null and must not be
    // read.
    struct Case {
        const char* raw;
        std::optional<DuplicateSkipReason> reason;
        const char* label;
    };
    const Case cases[] = {
        {"symbolicLink", DuplicateSkipReason::symbolicLink, "Symbolic link"},
        {"package", DuplicateSkipReason::package, "Package contents"},
        {"cloudPlaceholder", DuplicateSkipReason::cloudPlaceholder, "Cloud-only file"},
        {"hardLink", DuplicateSkipReason::hardLink, "Hard-linked copy"},
        {"inaccessible", DuplicateSkipReason::inaccessible, "Access denied"},
        {"changedDuringScan", DuplicateSkipReason::changedDuringScan, "Changed during scan"},
        {"unreadable", DuplicateSkipReason::unreadable, "Could not read"},
        {"symlink", std::nullopt, nullptr},
        {"SymbolicLink", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(DuplicateSkipReasons::fromRawValue(QString::fromLatin1(c.raw)), c.reason);
        // Keeps the refused rows away from the empty optional and the null label.
        if (c.reason) {
            EXPECT_EQ(DuplicateSkipReasons::rawValue(*c.reason), QString::fromLatin1(c.raw));
            EXPECT_EQ(DuplicateSkipReasons::label(*c.reason), QString::fromLatin1(c.label));
        }
    }

    const DuplicateSkippedFile link{QStringLiteral("/tmp/photos/b.jpg"), DuplicateSkipReason::hardLink, {}};
    // The identifier is the reason's raw value, a colon and the path.
    EXPECT_EQ(link.id(), QStringLiteral("hardLink:/tmp/photos/b.jpg"));
    const DuplicateSkippedFile denied{link.url, DuplicateSkipReason::inaccessible, QStringLiteral("x")};
    const DuplicateSkippedFile symbolic{link.url, DuplicateSkipReason::symbolicLink, {}};
    // One path skipped for two reasons gives two identifiers, so both entries can stand in one
    // list.
    EXPECT_NE(denied.id(), symbolic.id());
    // The extra text "x" is not part of the identifier; only reason and path count.
    EXPECT_EQ(denied.id(), (DuplicateSkippedFile{link.url, DuplicateSkipReason::inaccessible, {}}).id());
}

TEST(DuplicateScanProgressTest, PhaseRawValues)
{
    EXPECT_EQ(DuplicateScanProgress::phaseFromRawValue(QStringLiteral("discovering")),
              DuplicateScanProgress::Phase::discovering);
    EXPECT_EQ(DuplicateScanProgress::phaseFromRawValue(QStringLiteral("hashing")), DuplicateScanProgress::Phase::hashing);
    // An unknown phase is reported as nullopt and not mapped to a default phase.
    EXPECT_EQ(DuplicateScanProgress::phaseFromRawValue(QStringLiteral("done")), std::nullopt);
    EXPECT_EQ(DuplicateScanProgress::rawValue(DuplicateScanProgress::Phase::hashing), QStringLiteral("hashing"));
}

TEST(DuplicateFinderErrorTest, MessageWithThePathBehindIt)
{
    using E = DuplicateFinderError;
    const QString path = QStringLiteral("/Volumes/Data/x");
    // Every message here ends in the path, so the user can see which file or folder is meant.
    EXPECT_EQ(E::invalidFolder(path).errorDescription(), "The selected folder cannot be scanned: " + path);
    EXPECT_EQ(E::invalidSelection(path).errorDescription(), "The protected copy cannot be moved to Trash: " + path);
    EXPECT_EQ(E::keeperChanged(path).errorDescription(), "The copy marked Keep is missing or changed: " + path);
    EXPECT_EQ(E::fileChanged(path).errorDescription(), "A selected file is missing or changed: " + path);
    EXPECT_EQ(E::contentChanged(path).errorDescription(), "A selected file no longer matches its kept copy: " + path);
    EXPECT_EQ(E::fileChanged(path), E::fileChanged(path));
    // The path is the same on both sides, so the kind alone has to make them differ.
    EXPECT_NE(E::fileChanged(path), E::contentChanged(path));
}

}  // namespace
