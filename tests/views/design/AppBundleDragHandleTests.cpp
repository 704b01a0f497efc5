#include "views/design/AppBundleDragHandle.h"
#include "views/design/MotionSetting.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Design;

namespace {

TEST(AppBundleDragPathTest, DragsTheFileTheProgramRunsFrom)
{
    const QString home = QStringLiteral("/home/ada");
    const struct {
        const char* executable;
        const char* appImage;
        const char* dragged;
    } cases[] = {
        // An AppImage is the file the user has; wherever it lies.
        {"/tmp/.mount_Sorv1/usr/bin/sorvane", "/home/ada/Downloads/Sorvane-x86_64.AppImage",
         "/home/ada/Downloads/Sorvane-x86_64.AppImage"},
        // A relative $APPIMAGE is no path to drag.
        {"/usr/bin/sorvane", "Sorvane.AppImage", "/usr/bin/sorvane"},
        // An unpacked copy in Downloads offers its own install folder.
        {"/home/ada/Downloads/Sorvane 2/bin/sorvane", "", "/home/ada/Downloads/Sorvane 2"},
        {"/opt/sorvane/bin/sorvane", "", "/opt/sorvane"},
        // Shared prefixes are no install folder of ours: the executable.
        {"/usr/bin/sorvane", "", "/usr/bin/sorvane"},
        {"/usr/local/bin/sorvane", "", "/usr/local/bin/sorvane"},
        {"/bin/sorvane", "", "/bin/sorvane"},
        {"/home/ada/.local/bin/sorvane", "", "/home/ada/.local/bin/sorvane"},
        // Not in a bin folder: the executable itself, its name as it is.
        {"/home/ada/Apps/sorvane-nightly", "", "/home/ada/Apps/sorvane-nightly"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appBundleDragPath(QString::fromUtf8(c.executable), QString::fromUtf8(c.appImage), home),
                  QString::fromUtf8(c.dragged))
            << c.executable << " / " << c.appImage;
}

TEST(AppBundleDragHandleTest, DragCarriesOneFileUrlNamedAsOnDisk)
{
    AppBundleDragHandle handle(QStringLiteral("/home/ada/Downloads/Sorvane Beta.AppImage"));
    handle.setIconLookup([](const QString&) { return QIcon(); });
    const std::unique_ptr<QMimeData> data = handle.mimeData();
    ASSERT_TRUE(data->hasUrls());
    ASSERT_EQ(data->urls().size(), 1);
    const QUrl url = data->urls().front();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), QStringLiteral("/home/ada/Downloads/Sorvane Beta.AppImage"));
    EXPECT_EQ(url.fileName(), QStringLiteral("Sorvane Beta.AppImage"));
    // Each drag gets data of its own.
    EXPECT_NE(handle.mimeData().get(), data.get());
}

TEST(AppBundleDragHandleTest, TileIsDashedAtRestAndSolidBlueWhileHovered)
{
    const DragTileLook rest = dragTileLook(false);
    EXPECT_TRUE(rest.dashedEdge);
    EXPECT_DOUBLE_EQ(rest.edgeWidth, 0.5);
    EXPECT_DOUBLE_EQ(rest.iconScale, 1.0);
    const DragTileLook hover = dragTileLook(true);
    EXPECT_FALSE(hover.dashedEdge);
    EXPECT_DOUBLE_EQ(hover.edgeWidth, 1.5);
    EXPECT_DOUBLE_EQ(hover.edgeOpacity, 0.6);
    EXPECT_DOUBLE_EQ(hover.iconScale, 1.04);
    EXPECT_GT(hover.shadowOpacity, rest.shadowOpacity);
    EXPECT_GT(hover.fillOpacity, rest.fillOpacity);
}

}  // namespace
