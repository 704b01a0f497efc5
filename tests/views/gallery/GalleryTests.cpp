#include "views/gallery/Gallery.h"

#include "platform/Preferences.h"
#include "views/design/ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace Gallery {

namespace {

std::vector<Page>& pages()
{
    static std::vector<Page> registered;
    return registered;
}

QString galleryFolder()
{
    return QStringLiteral(SORVANE_GALLERY_DIR);
}

class GalleryTest : public ::testing::TestWithParam<Page> {};

QImage render(const Page& page, Design::AppearanceMode mode, Preferences& store)
{
    // Pictures show every page at rest: entrances, reveals and springs at
    // their final state.
    const QByteArray motion = qgetenv("SORVANE_REDUCE_MOTION");
    qputenv("SORVANE_REDUCE_MOTION", "1");
    Design::ThemeManager theme(store);
    theme.setAppearance(mode);
    std::unique_ptr<QWidget> widget = page.make();
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(page.size);
    widget->show();
    QApplication::processEvents();
    QImage image = widget->grab().toImage();
    widget.reset();
    theme.setAppearance(Design::AppearanceMode::system);
    if (motion.isNull())
        qunsetenv("SORVANE_REDUCE_MOTION");
    else
        qputenv("SORVANE_REDUCE_MOTION", motion);
    return image;
}

TEST_P(GalleryTest, RendersInLightAndDarkAndSavesBoth)
{
    const Page& page = GetParam();
    Preferences store(QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))).filePath(QStringLiteral("gallery.json")));
    ASSERT_TRUE(QDir().mkpath(galleryFolder()));

    const QImage light = render(page, Design::AppearanceMode::light, store);
    const QImage dark = render(page, Design::AppearanceMode::dark, store);

    ASSERT_EQ(light.size(), page.size);
    ASSERT_EQ(dark.size(), page.size);
    EXPECT_NE(light, dark) << "the dark picture of " << page.name.toStdString() << " is the light one";
    EXPECT_TRUE(light.save(galleryFolder() + QLatin1Char('/') + page.name + QStringLiteral("-light.png")));
    EXPECT_TRUE(dark.save(galleryFolder() + QLatin1Char('/') + page.name + QStringLiteral("-dark.png")));
}

std::string pageName(const ::testing::TestParamInfo<Page>& info)
{
    std::string name = info.param.name.toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, GalleryTest, ::testing::ValuesIn(pages()), pageName);

}  // namespace

bool add(const QString& name, Factory make, QSize size)
{
    pages().push_back({name, std::move(make), size});
    return true;
}

}  // namespace Gallery
