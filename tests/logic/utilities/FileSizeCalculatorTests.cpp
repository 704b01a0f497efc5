#include "logic/utilities/FileSizeCalculator.h"
#include "support/Fixture.h"

#include <atomic>
#include <memory>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

qint64 allocated(const QString& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.toUtf8().constData(), &st), 0) << path.toStdString();
    return qint64(st.st_blocks) * 512;
}

class FileSizeCalculatorTest : public FixtureTest {};

}  // namespace

TEST_F(FileSizeCalculatorTest, FileIsItsAllocatedSizeAndMissingIsAbsent)
{
    Fixture::writeFile(scratch() + "/file.bin", 5000);
    EXPECT_EQ(FileSizeCalculator::size(scratch() + "/file.bin"), allocated(scratch() + "/file.bin"));
    EXPECT_EQ(FileSizeCalculator::size(scratch() + "/missing"), std::nullopt);
    EXPECT_EQ(FileSizeCalculator::size(QString()), std::nullopt);
}

TEST_F(FileSizeCalculatorTest, LinksMeasureAsThemselves)
{
    Fixture::writeFile(scratch() + "/target/big.bin", 400000);
    Fixture::makeLink(scratch() + "/target", scratch() + "/folder-link");
    Fixture::makeLink(scratch() + "/target/big.bin", scratch() + "/plain/file-link");
    Fixture::writeFile(scratch() + "/plain/small.bin", 100);

    const auto link = FileSizeCalculator::size(scratch() + "/folder-link");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(*link, allocated(scratch() + "/folder-link"));
    EXPECT_LT(*link, 400000);
    EXPECT_EQ(FileSizeCalculator::size(scratch() + "/plain"), allocated(scratch() + "/plain/small.bin"));
}

TEST_F(FileSizeCalculatorTest, HiddenEntriesAreLeftOutAndPackagesEntered)
{
    Fixture::writeFile(scratch() + "/hidden-only/.a", 9000);
    Fixture::writeFile(scratch() + "/hidden-only/.cache/b", 9000);
    Fixture::makeDir(scratch() + "/hidden-only/visible-but-empty");
    EXPECT_EQ(FileSizeCalculator::size(scratch() + "/hidden-only"), 0);

    const QString app = scratch() + "/Viewer.app";
    Fixture::writeFile(app + "/Contents/MacOS/Viewer", 70000);
    Fixture::writeFile(app + "/Contents/Frameworks/Kit.framework/Kit", 30000);
    EXPECT_EQ(FileSizeCalculator::size(app),
              allocated(app + "/Contents/MacOS/Viewer") + allocated(app + "/Contents/Frameworks/Kit.framework/Kit"));
}

TEST_F(FileSizeCalculatorTest, CancellationGivesThePartialSum)
{
    for (int i = 0; i < 30; ++i)
        Fixture::writeFile(scratch() + QStringLiteral("/tree/f%1").arg(i), 5000);
    const qint64 full = FileSizeCalculator::size(scratch() + "/tree").value_or(0);
    auto checks = std::make_shared<std::atomic<int>>(0);
    const CancelToken afterFive([checks] { return ++*checks > 5; });
    const auto partial = FileSizeCalculator::size(scratch() + "/tree", afterFive);
    ASSERT_TRUE(partial.has_value());
    EXPECT_GT(*partial, 0);
    EXPECT_LT(*partial, full);
}

TEST_F(FileSizeCalculatorTest, SeveralItemsMeasureAsEachAloneInTheirOrder)
{
    Fixture::writeFile(scratch() + "/a/one.bin", 70000);
    Fixture::writeFile(scratch() + "/a/.hidden", 70000);
    Fixture::writeFile(scratch() + "/b/deep/two.bin", 30000);
    Fixture::writeFile(scratch() + "/file.bin", 5000);
    Fixture::makeLink(scratch() + "/a", scratch() + "/link");
    const QStringList paths{scratch() + "/a",    scratch() + "/missing", scratch() + "/file.bin",
                            scratch() + "/link", scratch() + "/b",       QString()};
    QList<std::optional<qint64>> alone;
    for (const QString& path : paths)
        alone.append(FileSizeCalculator::size(path));
    EXPECT_EQ(FileSizeCalculator::sizes(paths), alone);
    EXPECT_EQ(alone[0], allocated(scratch() + "/a/one.bin"));
    EXPECT_EQ(alone[1], std::nullopt);
    EXPECT_TRUE(FileSizeCalculator::sizes({}).isEmpty());
}
