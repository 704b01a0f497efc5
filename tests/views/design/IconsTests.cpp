#include "views/design/Icons.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace Design;

namespace {

// The symbol names the desktop pages use.
const char* const designSymbols[] = {
    "app.dashed", "app.fill", "arrow.clockwise", "arrow.clockwise.circle", "arrow.down.circle.fill",
    "arrow.triangle.2.circlepath", "arrow.up.forward.square", "checklist", "checkmark", "checkmark.circle",
    "checkmark.circle.fill", "checkmark.shield.fill", "chevron.left.forwardslash.chevron.right", "chevron.right",
    "circle.lefthalf.filled", "clock", "cpu", "doc", "doc.on.doc", "doc.questionmark", "doc.questionmark.fill",
    "exclamationmark.circle", "exclamationmark.circle.fill", "exclamationmark.triangle", "externaldrive",
    "eye.slash", "folder", "folder.badge.gearshape", "gauge.with.dots.needle.67percent", "gear", "gearshape.2",
    "gearshape.fill", "hammer.fill", "hand.raised", "hand.wave.fill", "internaldrive",
    "line.3.horizontal.decrease.circle", "lock.fill", "lock.shield", "lock.shield.fill", "macwindow",
    "magnifyingglass", "minus.circle.fill", "moon.fill", "photo.stack", "power", "shield.checkered",
    "shield.lefthalf.filled", "slider.horizontal.3", "sparkles", "square.3.layers.3d.down.right",
    "square.grid.2x2.fill", "stop.circle", "stop.circle.fill", "sun.max.fill", "switch.2", "terminal", "trash",
    "trash.fill", "trash.slash", "wrench.and.screwdriver", "xmark", "xmark.circle.fill",
};

QImage draw(const QString& symbol, const QColor& tint)
{
    return Icons::pixmap(symbol, 32, tint).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage placeholder(const QColor& tint)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Icons::paintPlaceholder(painter, QRectF(0, 0, 32, 32), tint);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(IconsTest, EveryDesignSymbolIsARealThemeIcon)
{
    for (const char* symbol : designSymbols) {
        const QString name = QString::fromLatin1(symbol);
        const auto file = Icons::iconFile(name);
        ASSERT_TRUE(file.has_value()) << symbol << " -> " << Icons::themeIconName(name).value_or(QString()).toStdString();
        EXPECT_TRUE(QSvgRenderer(*file).isValid()) << file->toStdString();
        EXPECT_NE(draw(name, Qt::black), placeholder(Qt::black)) << symbol;
    }
}

TEST(IconsTest, AnUnknownNameDrawsThePlaceholder)
{
    for (const QString& name : {QStringLiteral("no.such.symbol"), QString()}) {
        EXPECT_EQ(Icons::themeIconName(name), std::nullopt);
        EXPECT_EQ(draw(name, Qt::red), placeholder(Qt::red));
    }
    EXPECT_FALSE(Icons::knownSymbols().contains(QStringLiteral("no.such.symbol")));
}

TEST(IconsTest, ASymbolIsDrawnInItsTintOnly)
{
    const QColor tint(0x12, 0x90, 0x8A);
    const QImage image = draw(QStringLiteral("trash"), tint);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 255)
                continue;
            ++painted;
            EXPECT_EQ(pixel.rgb(), tint.rgb()) << x << "," << y;
        }
    EXPECT_GT(painted, 20);
}

}  // namespace
