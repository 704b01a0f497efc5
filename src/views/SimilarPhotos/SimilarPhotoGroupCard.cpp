/*
 * Shows one group of similar photos as a card: a header with title, subtitle and score, and below
 * it a grid of tiles. The grid asks columnsFor() both for its height and for placing the tiles, so
 * the two results have to come from the same arithmetic. A tile reports a reveal request through a
 * callback without arguments, to which the card adds the photo's path before passing it on.
 * Thumbnails stay as encoded bytes until they are first painted.
 */
#include "views/SimilarPhotos/SimilarPhotoGroupCard.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/SystemWords.h"
#include "views/Cleanup/CleanupFileRow.h"
#include "views/Components/PlainToolTip.h"
#include "views/SimilarPhotos/SimilarPhotosText.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/Icons.h"
#include "views/design/ToneLabel.h"
#include "views/design/Tokens.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace SimilarPhotoGrid {

// Finds the most columns of at least minimumColumn that fit. n columns need n minimums and n - 1
// gaps, so adding one gap to the width lets it be divided by minimum plus gap. If the minimum were
// 100 and the gap 10, a width of 350 would give 360 / 110, so 3 columns of (350 - 20) / 3 = 110
// each.
Columns columnsFor(double width)
{
    // Written as a negation so that NaN ends up here too, as well as zero and negative widths.
    if (!(width > 0))
        return {1, 0};
    // At least one column is kept even when the width is below the minimum; callers divide by this
    // count.
    const int count = std::max(1, int(std::floor((width + spacing) / (minimumColumn + spacing))));
    const double each = (width - spacing * (count - 1)) / count;
    // The cap can leave free space to the right of the last column.
    return {count, std::min(each, maximumColumn)};
}

// Gives the centred part of the image that fills the area without distortion. An image of 400 by
// 200 in an area of 100 by 100 has scale max(0.25, 0.5) = 0.5, so 200 by 200 image pixels are
// shown, starting at (100, 0).
QRectF fillSource(const QSizeF& image, const QSizeF& area)
{
    // Also keeps the divisions below away from zero.
    if (image.isEmpty() || area.isEmpty())
        return {};
    const double scale = std::max(area.width() / image.width(), area.height() / image.height());
    const QSizeF shown(area.width() / scale, area.height() / scale);
    return QRectF(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
}

}  // namespace SimilarPhotoGrid

// --- MiddleElidedLine ---

MiddleElidedLine::MiddleElidedLine(Design::TextTone tone, QWidget* parent)
    : Design::ElidingLabel(QString(), tone, parent)
{
    setWordWrap(false);
    // The ignored width hint keeps a long file name from widening its tile; the line takes
    // whatever width the layout gives.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void MiddleElidedLine::setFullText(const QString& text)
{
    const QString line = CleanupFileRow::singleLine(text);
    // Assistive tools get the complete line, however little of it there is room to draw.
    setAccessibleName(line);
    ElidingLabel::setFullText(line);
}

QSize MiddleElidedLine::minimumSizeHint() const
{
    // Takes the height straight from QLabel, past the direct base class, and lets the width shrink
    // to nothing.
    return QSize(0, QLabel::minimumSizeHint().height());
}

namespace {

QColor tertiaryColour(const QPalette& palette)
{
    return Design::TextTone::tertiary().resolve(Design::appearanceOf(palette));
}

// Lays its tiles out in rows of as many columns as the width takes.
class PhotoGrid : public QWidget {
public:
    explicit PhotoGrid(QWidget* parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Tells the layout that the height depends on the width, so that it asks heightForWidth()
        // when the card is resized.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The tile must already be a child of the grid, since this only records it. Add the tiles
    // before the grid gets its size, because resizeEvent() alone places them.
    void add(QWidget* tile)
    {
        // Polished now, so that the first layout already knows its height.
        tile->ensurePolished();
        tiles_.append(tile);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (tiles_.isEmpty())
            return 0;
        const int columns = SimilarPhotoGrid::columnsFor(width).count;
        // Division rounded up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, with 2 gaps between
        // them.
        const int rows = int((tiles_.size() + columns - 1) / columns);
        return rows * tileHeight() + (rows - 1) * int(SimilarPhotoGrid::spacing);
    }
    QSize sizeHint() const override
    {
        const int width = int(SimilarPhotoGrid::maximumColumn);
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return QSize(int(SimilarPhotoGrid::minimumColumn), 0); }

protected:
    // Fills row by row: with 3 columns, tile 4 lands in column 1 of row 1, counting from 0.
    // Positions are worked out in fractions and rounded per tile, so rounding errors do not add up
    // along a row.
    void resizeEvent(QResizeEvent*) override
    {
        const SimilarPhotoGrid::Columns columns = SimilarPhotoGrid::columnsFor(width());
        const int height = tileHeight();
        for (qsizetype i = 0; i < tiles_.size(); ++i) {
            const int column = int(i % columns.count);
            const int row = int(i / columns.count);
            const double x = column * (columns.width + SimilarPhotoGrid::spacing);
            const double y = row * (height + SimilarPhotoGrid::spacing);
            tiles_[i]->setGeometry(QRectF(x, y, columns.width, height).toRect());
        }
    }

private:
    // The first tile stands for all of them. That holds because tiles are built alike, with a
    // fixed thumbnail height and a name that does not wrap; a tile of varying height would need a
    // height per row.
    int tileHeight() const { return tiles_.isEmpty() ? 0 : tiles_.first()->sizeHint().height(); }

    QList<QWidget*> tiles_;
};

}  // namespace

// --- SimilarPhotoTile ---

// The thumbnail, filled and cropped to its rounded area, or the "photo"
// symbol when the bytes are no picture. Decoded on the first paint.
class SimilarPhotoTile::ThumbnailArea : public QWidget {
public:
    ThumbnailArea(QByteArray bytes, QWidget* parent) : QWidget(parent), bytes_(std::move(bytes))
    {
        setFixedHeight(thumbnailHeight);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    Thumbnail state() const
    {
        // The optional separates not yet tried from tried and failed, which a null QImage alone
        // could not do.
        if (!image_)
            return Thumbnail::notDecoded;
        return image_->isNull() ? Thumbnail::placeholder : Thumbnail::picture;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A failed decode is stored as a null image, so bad bytes are tried once and not on each
        // paint.
        if (!image_)
            image_ = QImage::fromData(bytes_);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const Design::Appearance appearance = Design::appearanceOf(palette());
        const QRectF area = rect();
        constexpr double radius = 10;
        QPainterPath shape;
        shape.addRoundedRect(area, radius, radius);
        // The clip cuts the picture to the rounded corners. It is lifted again before the outline,
        // which would otherwise be trimmed along the same edge.
        painter.setClipPath(shape);
        painter.fillPath(shape, Design::withAlpha(Design::secondaryText(appearance), 0.08));
        if (!image_->isNull()) {
            painter.drawImage(area, *image_, SimilarPhotoGrid::fillSource(image_->size(), area.size()));
        } else {
            // The offset of 14 is half the symbol's side of 28, which centres it.
            const QRectF symbol(area.center() - QPointF(14, 14), QSizeF(28, 28));
            Design::Icons::paint(painter, symbol, QStringLiteral("photo"), tertiaryColour(palette()));
        }
        painter.setClipping(false);
        painter.setPen(QPen(Design::withAlpha(Design::primaryText(appearance), 0.08), 0.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen width of 0.5, so the whole stroke lies inside the widget.
        painter.drawRoundedRect(area.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    }

private:
    QByteArray bytes_;
    std::optional<QImage> image_;
};

// The photo and the callback are moved into members first, so the body has to read photo_ and
// onReveal_, not the parameters.
SimilarPhotoTile::SimilarPhotoTile(SimilarPhoto photo, std::function<void()> onReveal, QWidget* parent)
    : QWidget(parent), photo_(std::move(photo)), onReveal_(std::move(onReveal))
{
    setObjectName(QStringLiteral("similarPhotos.tile"));
    auto* column = Design::column(9, this, {10, 10, 10, 10});

    area_ = new ThumbnailArea(photo_.thumbnailData, this);
    column->addWidget(area_);

    name_ = new MiddleElidedLine(Design::TextTone::primary(), this);
    name_->setObjectName(QStringLiteral("similarPhotos.tile.name"));
    name_->setFont(Design::font(12.5, QFont::DemiBold));
    name_->setFullText(SimilarPhotosText::fileName(photo_.path));
    name_->setToolTip(plainToolTip(photo_.path));
    column->addWidget(name_);

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed-width system font brings its own size, so the size is taken from the design font
    // to match the other text.
    mono.setPointSizeF(Design::font(10.5).pointSizeF());
    const auto detail = [&](const QString& text) {
        auto* label = new Design::ToneLabel(text, Design::TextTone::secondary(), this);
        label->setFont(mono);
        return label;
    };
    auto* details = Design::row(5);
    pixels_ = detail(SimilarPhotosText::pixelSize(photo_));
    size_ = detail(ByteCountFormatter::string(photo_.size));
    details->addWidget(pixels_);
    // This separator label is not kept in a member; detailText() puts the same character back when
    // it joins the two texts.
    details->addWidget(detail(QStringLiteral("\u00b7")));
    details->addWidget(size_);
    details->addStretch(1);
    column->addLayout(details);

    reveal_ = new Design::Button(SystemWords::tr("Show in Finder"),
                                 {.symbol = QStringLiteral("arrow.forward.square"), .size = Design::Button::Size::small},
                                 this);
    reveal_->setObjectName(QStringLiteral("similarPhotos.tile.reveal"));
    reveal_->setAccessibleName(SimilarPhotosText::revealAccessibleName(photo_));
    reveal_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(reveal_, &QPushButton::clicked, this, [this] {
        // An empty callback is allowed and makes the button do nothing.
        if (onReveal_)
            onReveal_();
    });
    column->addWidget(reveal_);
}

// Stays notDecoded until the thumbnail has been painted once, so a tile that was never on screen
// reports neither a picture nor a placeholder.
SimilarPhotoTile::Thumbnail SimilarPhotoTile::thumbnail() const
{
    return area_->state();
}

QString SimilarPhotoTile::detailText() const
{
    return pixels_->text() + QStringLiteral(" \u00b7 ") + size_->text();
}

void SimilarPhotoTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Design::Appearance appearance = Design::appearanceOf(palette());
    const QRectF shape = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(Design::withAlpha(Design::primaryText(appearance), 0.07), 0.5));
    painter.setBrush(Design::Surface::card.withOpacity(0.7, appearance));
    painter.drawRoundedRect(shape, 12, 12);
}

void SimilarPhotoTile::contextMenuEvent(QContextMenuEvent* event)
{
    // popup() returns at once, so the menu must outlive this function. It deletes itself when
    // closed, or goes with the tile if that is destroyed first.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* reveal = menu->addAction(SystemWords::tr("Show in Finder"));
    connect(reveal, &QAction::triggered, this, [this] {
        if (onReveal_)
            onReveal_();
    });
    menu->popup(event->globalPos());
    event->accept();
}

// --- SimilarPhotoGroupCard ---

SimilarPhotoGroupCard::SimilarPhotoGroupCard(qint64 index, const SimilarPhotoGroup& group,
                                             std::function<void(const QString&)> onReveal, QWidget* parent)
    : Design::CardSurface({0, std::nullopt, Design::CardElevation::standard, std::nullopt, 10}, parent)
{
    setObjectName(QStringLiteral("similarPhotos.group"));
    QVBoxLayout* column = contentLayout();
    // Without spacing the divider sits directly between header and grid, which bring their own
    // margins of 16 and 14.
    column->setSpacing(0);

    auto* header = Design::row(10, nullptr, {16, 16, 16, 16});
    header->addWidget(new Design::IconTile(QStringLiteral("photo.stack.fill"), {Design::Tint::pink, 32, 9}, this));
    auto* titles = Design::column(2);
    title_ = new Design::ToneLabel(SimilarPhotosText::groupTitle(index), 15, QFont::DemiBold,
                                   Design::TextTone::primary(), this);
    subtitle_ = new Design::ToneLabel(SimilarPhotosText::groupSubtitle(group), 11.5, QFont::Normal,
                                      Design::TextTone::secondary(), this);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch(1);
    score_ = new Design::StatusChip(SimilarPhotosText::scoreLabel(group.similarity), QStringLiteral("viewfinder"),
                                    Design::Tint::pink, this);
    header->addWidget(score_);
    column->addLayout(header);
    column->addWidget(new Design::Divider(0, this));

    auto* gridHolder = new QVBoxLayout;
    gridHolder->setContentsMargins(14, 14, 14, 14);
    auto* grid = new PhotoGrid(this);
    for (const SimilarPhoto& photo : group.photos) {
        // The callback and the path are captured by copy, because the group is only a reference
        // and may be gone when a tile is clicked.
        auto* tile = new SimilarPhotoTile(photo, [onReveal, path = photo.path] {
            if (onReveal)
                onReveal(path);
        }, grid);
        grid->add(tile);
        tiles_.append(tile);
    }
    gridHolder->addWidget(grid);
    column->addLayout(gridHolder);
}

// This and the two accessors below read the text back from the widgets, so they return what is
// displayed, not the group's raw values.
QString SimilarPhotoGroupCard::title() const
{
    return title_->text();
}

QString SimilarPhotoGroupCard::subtitle() const
{
    return subtitle_->text();
}

QString SimilarPhotoGroupCard::score() const
{
    return score_->label();
}
