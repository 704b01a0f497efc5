/*
 * Checks that symbol names lead to usable icon files, and that the pixmaps made from them are
 * tinted, reused and different from the fallback picture. Several tests render a symbol with
 * draw() and compare it with placeholder(), which paints the fallback directly, so a symbol that
 * silently fell back is caught by comparing images. Other tests search the text of the icon files
 * or count painted pixels, because a valid file can still come out as the wrong shape.
 */
#include "views/design/Icons.h"

#include <QFile>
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

// Converts to ARGB32, the format placeholder() also returns, so images from the two can be
// compared with == and their pixels read as plain colours, not premultiplied ones.
QImage draw(const QString& symbol, const QColor& tint)
{
    return Icons::pixmap(symbol, 32, tint).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage placeholder(const QColor& tint)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this fill, pixels the placeholder leaves
    // alone would differ from one run to the next.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Icons::paintPlaceholder(painter, QRectF(0, 0, 32, 32), tint);
    // Painting has to end before the image is converted, as the painter would otherwise still be
    // active on it.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(IconsTest, EveryDesignSymbolIsARealThemeIcon)
{
    for (const char* symbol : designSymbols) {
        const QString name = QString::fromLatin1(symbol);
        const auto file = Icons::iconFile(name);
        // Stops the test here because the following lines dereference the optional.
        ASSERT_TRUE(file.has_value()) << symbol << " -> " << Icons::themeIconName(name).value_or(QString()).toStdString();
        EXPECT_TRUE(QSvgRenderer(*file).isValid()) << file->toStdString();
        // A file that parses is not enough: a symbol drawn as the fallback would still look like a
        // picture, so the two are compared.
        EXPECT_NE(draw(name, Qt::black), placeholder(Qt::black)) << symbol;
    }
}

TEST(IconsTest, EveryRegisteredIconIsDrawnByItsOutlinesAlone)
{
    // The SVG renderer ignores filters and masks; an icon built on them
    // comes out as a filled square once tinted.
    for (const QString& symbol : Icons::knownSymbols()) {
        const auto file = Icons::iconFile(symbol);
        ASSERT_TRUE(file.has_value()) << symbol.toStdString();
        QFile svg(*file);
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << file->toStdString();
        const QByteArray text = svg.readAll();
        for (const char* unsupported : {"<filter", "<mask", "<image"})
            EXPECT_FALSE(text.contains(unsupported)) << symbol.toStdString() << " uses " << unsupported;
    }
}

TEST(IconsTest, AnUnknownNameDrawsThePlaceholder)
{
    // The null string takes the same path as a name that is not registered: no theme name, and the
    // placeholder in the requested tint.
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
            // Antialiased edges are partly transparent, and their colour can shift by rounding
            // when it is converted from premultiplied form, so only fully opaque pixels are held
            // to the exact tint.
            if (pixel.alpha() < 255)
                continue;
            ++painted;
            EXPECT_EQ(pixel.rgb(), tint.rgb()) << x << "," << y;
        }
    // Without a minimum, a blank image would pass, since the loop would have compared nothing.
    EXPECT_GT(painted, 20);
}

TEST(IconsTest, ASymbolIsRenderedOnceForEachSizeAndTint)
{
    // A repaint many times a second (a spinner turning beside a symbol) must
    // not read and render the SVG file each time: the same request answers
    // the same pixmap, and another size or tint a drawing of its own.
    const QString symbol = QStringLiteral("trash");
    const QColor tint(0x20, 0x40, 0x60);
    const QPixmap first = Icons::pixmap(symbol, 24, tint, 2.0);
    // Copies of one pixmap share a cache key while a newly rendered one gets its own, so equal
    // keys show that the drawing was reused and not merely repeated with the same result.
    EXPECT_EQ(Icons::pixmap(symbol, 24, tint, 2.0).cacheKey(), first.cacheKey());
    EXPECT_EQ(first.devicePixelRatio(), 2.0);
    // The size is in device pixels: 24 points at a ratio of 2.0 make 48.
    EXPECT_EQ(first.size(), QSize(48, 48));
    EXPECT_NE(Icons::pixmap(symbol, 24, Qt::red, 2.0).cacheKey(), first.cacheKey());
    EXPECT_NE(Icons::pixmap(symbol, 16, tint, 2.0).cacheKey(), first.cacheKey());
    EXPECT_NE(Icons::pixmap(QStringLiteral("folder"), 24, tint, 2.0).cacheKey(), first.cacheKey());
    // QImage equality compares the contents, so this holds whether the second drawing is reused or
    // rendered again.
    EXPECT_EQ(draw(QStringLiteral("folder"), Qt::black), draw(QStringLiteral("folder"), Qt::black));
}

}  // namespace

namespace {

TEST(IconsTest, BareMarksAreDrawnAsTheirGlyphNotAsABrokenCharacter)
{
    // The "Unknown" chip's question mark: a narrow mark, not a box or a
    // diamond filled around a cut-out mark (which reads as a character the
    // font cannot show), and not the placeholder.
    const auto inkOf = [](const QImage& image) {
        int painted = 0;
        // Both bounds start outside the image so that the first painted pixel sets them. A blank
        // image leaves 32 and -1, a width of -32, which only the check on the painted count
        // rejects.
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 128) {
                    ++painted;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // Both end columns count: ink from column 12 to column 19 is 8 wide.
        return std::pair{painted, right - left + 1};
    };
    for (const char* symbol : {"questionmark", "exclamationmark"}) {
        SCOPED_TRACE(symbol);
        EXPECT_TRUE(Icons::drawnSymbols().contains(QLatin1String(symbol)));
        const QImage image = draw(QLatin1String(symbol), Qt::black);
        EXPECT_NE(image, placeholder(Qt::black));
        const auto [painted, width] = inkOf(image);
        EXPECT_GT(painted, 20);
        // The limits are integer divisions: fewer than 256 of the 1024 pixels painted, and a width
        // below 21 columns.
        EXPECT_LT(painted, 32 * 32 / 4) << "a filled shape, not a mark";
        EXPECT_LT(width, 32 * 2 / 3) << "as wide as a box";
    }
    // The unknown status row's mark: a disc with the question mark cut out.
    const QImage disc = draw(QStringLiteral("questionmark.circle.fill"), Qt::black);
    const auto [painted, width] = inkOf(disc);
    // The opposite limits from the bare marks: more than 341 painted pixels and more than 24
    // columns, so a bare mark cannot pass as the disc.
    EXPECT_GT(painted, 32 * 32 / 3);
    EXPECT_GT(width, 32 * 3 / 4);
    int cut = 0;
    // Looks at 9 columns by 21 rows around the centre. The corners of that area are about 11
    // pixels from the middle, inside a centred disc over 24 wide, so clear pixels found here
    // belong to the mark and not to the surroundings.
    for (int y = 6; y <= 26; ++y)
        for (int x = 12; x <= 20; ++x)
            cut += disc.pixelColor(x, y).alpha() < 128 ? 1 : 0;
    EXPECT_GE(cut, 10) << "the mark is cut out of the disc";
}

}  // namespace
