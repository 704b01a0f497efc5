#include "views/gallery/Gallery.h"

#include "platform/PlatformLayout.h"
#include "platform/Preferences.h"
#include "support/DesktopHome.h"
#include "support/TestEnvironment.h"
#include "views/Shell/MainWindow.h"
#include "views/Shell/MainWindowHost.h"
#include "views/design/MotionSetting.h"
#include "views/design/ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPalette>

#include <gtest/gtest.h>

#include <vector>

namespace Gallery {

namespace {

std::vector<Page>& pages()
{
    static std::vector<Page> registered;
    return registered;
}

std::vector<Window>& windows()
{
    static std::vector<Window> registered;
    return registered;
}

QString galleryFolder()
{
    return QStringLiteral(SORVANE_GALLERY_DIR);
}

// Pictures show every page at rest (entrances, reveals and springs at their
// final state) in the appearance asked; both are put back afterwards.
class PictureSetting {
public:
    explicit PictureSetting(Design::AppearanceMode mode)
        : store_(QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))).filePath(QStringLiteral("gallery.json"))),
          theme_(store_)
    {
        theme_.setAppearance(mode);
    }
    ~PictureSetting() { theme_.setAppearance(Design::AppearanceMode::system); }

private:
    MotionSetting motion_{true};
    Preferences store_;
    Design::ThemeManager theme_;
};

// Lets cascades of layout requests (a layout that changes posts one to its
// parent) come to rest, as they do on screen before a person looks.
void settle()
{
    for (int turn = 0; turn < 10; ++turn)
        QApplication::processEvents();
}

QImage render(const Page& page, Design::AppearanceMode mode)
{
    const PictureSetting setting(mode);
    std::unique_ptr<QWidget> widget = page.make();
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(page.size);
    widget->show();
    QApplication::processEvents();
    return widget->grab().toImage();
}

std::string testName(const QString& name)
{
    std::string text = name.toStdString();
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

class GalleryTest : public ::testing::TestWithParam<Page> {};

TEST_P(GalleryTest, RendersInLightAndDarkAndSavesBoth)
{
    const Page& page = GetParam();
    ASSERT_TRUE(QDir().mkpath(galleryFolder()));

    const QImage light = render(page, Design::AppearanceMode::light);
    const QImage dark = render(page, Design::AppearanceMode::dark);

    ASSERT_EQ(light.size(), page.size);
    ASSERT_EQ(dark.size(), page.size);
    EXPECT_NE(light, dark) << "the dark picture of " << page.name.toStdString() << " is the light one";
    EXPECT_TRUE(light.save(galleryFolder() + QLatin1Char('/') + page.name + QStringLiteral("-light.png")));
    EXPECT_TRUE(dark.save(galleryFolder() + QLatin1Char('/') + page.name + QStringLiteral("-dark.png")));
}

INSTANTIATE_TEST_SUITE_P(Pages, GalleryTest, ::testing::ValuesIn(pages()),
                         [](const ::testing::TestParamInfo<Page>& info) { return testName(info.param.name); });

// A window picture in one layout: the desktop layout, the one a person here
// gets, on a fixture home whose XDG base folders are its own, or the macOS
// layout the program's rules were written for. The system's own locations
// stay under the fixture root in both.
struct WindowInLayout {
    Window window;
    PlatformLayout::Kind layout;
};

void PrintTo(const WindowInLayout& entry, std::ostream* out)
{
    *out << entry.window.name.toStdString()
         << (entry.layout == PlatformLayout::Kind::desktop ? " (desktop)" : " (macOS)");
}

std::vector<WindowInLayout> windowsInBothLayouts()
{
    std::vector<WindowInLayout> entries;
    for (const Window& window : windows())
        for (const PlatformLayout::Kind layout : {PlatformLayout::Kind::desktop, PlatformLayout::Kind::macOS})
            entries.push_back({window, layout});
    return entries;
}

// The layout of one picture. The system's configuration folders
// (XDG_CONFIG_DIRS), which a page may point at a fixture, are put back too.
class LayoutScope {
public:
    explicit LayoutScope(PlatformLayout::Kind kind) : layout_(kind), configDirs_(qgetenv("XDG_CONFIG_DIRS"))
    {
        if (kind == PlatformLayout::Kind::desktop)
            home_.emplace(TestEnvironment::home());
    }
    ~LayoutScope()
    {
        if (configDirs_.isEmpty())
            qunsetenv("XDG_CONFIG_DIRS");
        else
            qputenv("XDG_CONFIG_DIRS", configDirs_);
    }
    LayoutScope(const LayoutScope&) = delete;
    LayoutScope& operator=(const LayoutScope&) = delete;

private:
    LayoutOverride layout_;
    QByteArray configDirs_;
    std::optional<DesktopHome> home_;
};

// gallery/window for the desktop layout, gallery/window-macos for the other.
QString windowFolder(PlatformLayout::Kind layout)
{
    return galleryFolder()
           + (layout == PlatformLayout::Kind::desktop ? QStringLiteral("/window") : QStringLiteral("/window-macos"));
}

// The main window at its default size and at the smallest it can be made:
// nothing in it is cut, squeezed or on top of something else, and it is no
// larger than asked (no page pushes the window's minimum up). In the
// desktop layout no text names macOS, its machine or its parts.
class WindowGalleryTest : public ::testing::TestWithParam<WindowInLayout> {};

TEST_P(WindowGalleryTest, ShowsEveryPageWholeAtTheDefaultAndTheMinimumSize)
{
    const Window& entry = GetParam().window;
    const PlatformLayout::Kind layout = GetParam().layout;
    const QString folder = windowFolder(layout);
    ASSERT_TRUE(QDir().mkpath(folder));
    const LayoutScope scope(layout);

    for (const bool minimum : {false, true}) {
        for (const Design::AppearanceMode mode : {Design::AppearanceMode::light, Design::AppearanceMode::dark}) {
            const QString picture = entry.name + (minimum ? QStringLiteral("-minimum") : QStringLiteral("-default"))
                                    + (mode == Design::AppearanceMode::light ? QStringLiteral("-light")
                                                                             : QStringLiteral("-dark"));
            SCOPED_TRACE(picture.toStdString());
            const PictureSetting setting(mode);
            std::unique_ptr<QWidget> window = entry.make();
            window->setAttribute(Qt::WA_DontShowOnScreen);
            window->resize(MainWindowHost::defaultWidth, MainWindowHost::defaultHeight);
            window->show();
            settle();
            // The minimum is that of the content, below the menu bar.
            const int menuHeight = static_cast<QMainWindow*>(window.get())->menuBar()->height();
            const QSize wanted = minimum ? QSize(MainWindow::minimumFrameWidth, MainWindow::minimumFrameHeight + menuHeight)
                                         : QSize(MainWindowHost::defaultWidth, MainWindowHost::defaultHeight);
            window->resize(wanted);
            settle();

            EXPECT_EQ(window->size(), wanted) << "the window cannot be made " << wanted.width() << "x"
                                              << wanted.height() << "; its minimum is "
                                              << window->minimumSize().width() << "x"
                                              << window->minimumSize().height();
            const QStringList faults = layoutFaults(*window);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            if (layout == PlatformLayout::Kind::desktop) {
                const QStringList named = macOSWordings(*window);
                EXPECT_TRUE(named.isEmpty()) << "the desktop layout names macOS:\n"
                                             << named.join(QLatin1Char('\n')).toStdString();
            }
            EXPECT_TRUE(window->grab().toImage().save(folder + QLatin1Char('/') + picture + QStringLiteral(".png")));
        }
    }
}

// Under the "System" appearance the platform's palette stays in force. Every
// page still paints the design's window colour behind its content, never the
// platform's window colour (here a grey no token of the design has).
TEST_P(WindowGalleryTest, UnderTheSystemAppearanceEveryPagePaintsTheDesignsBackground)
{
    const Window& entry = GetParam().window;
    const QString folder = windowFolder(GetParam().layout) + QStringLiteral("/system");
    ASSERT_TRUE(QDir().mkpath(folder));
    const LayoutScope scope(GetParam().layout);
    const QPalette before = QApplication::palette();
    QPalette platform = before;
    const QColor platformGrey(0xd9, 0xd4, 0xc7);
    platform.setColor(QPalette::Window, platformGrey);
    QApplication::setPalette(platform);
    qsizetype greyPixels = 0;
    {
        const PictureSetting setting(Design::AppearanceMode::system);
        std::unique_ptr<QWidget> window = entry.make();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(MainWindowHost::defaultWidth, MainWindowHost::defaultHeight);
        window->show();
        settle();
        const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + entry.name + QStringLiteral(".png")));
        // The page's area (the whole window below the menu bar where there is
        // no sidebar).
        const int menuHeight = static_cast<QMainWindow*>(window.get())->menuBar()->height();
        const auto* detail = window->findChild<QWidget*>(QStringLiteral("detail"));
        const int left = detail ? detail->mapTo(window.get(), QPoint(0, 0)).x() : 0;
        for (int y = menuHeight; y < picture.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = left; x < picture.width(); ++x)
                greyPixels += (line[x] & 0xffffff) == (platformGrey.rgb() & 0xffffff) ? 1 : 0;
        }
    }
    QApplication::setPalette(before);
    EXPECT_EQ(greyPixels, 0) << entry.name.toStdString() << " paints the platform's window colour";
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowGalleryTest, ::testing::ValuesIn(windowsInBothLayouts()),
                         [](const ::testing::TestParamInfo<WindowInLayout>& info) {
                             return testName(info.param.window.name)
                                    + (info.param.layout == PlatformLayout::Kind::desktop ? "_desktop" : "_macos");
                         });

}  // namespace

bool add(const QString& name, Factory make, QSize size)
{
    pages().push_back({name, std::move(make), size});
    return true;
}

bool add(const QString& name, Factory make, const AppSection& section)
{
    return add(name, std::move(make), QSize(1200, 800), section);
}

bool add(const QString& name, Factory make, QSize size, const AppSection& section)
{
    addWindow(name, [section, make] { return mainWindow(section, make); });
    return add(name, std::move(make), size);
}

bool addWindow(const QString& name, std::function<std::unique_ptr<QWidget>()> make)
{
    windows().push_back({name, std::move(make)});
    return true;
}

}  // namespace Gallery
