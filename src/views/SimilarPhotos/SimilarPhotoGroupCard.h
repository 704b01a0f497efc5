#pragma once

#include "models/SimilarPhotos.h"
#include "views/design/Components.h"
#include "views/design/ElidingLabel.h"
#include "views/design/ToneLabel.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace Design {
class StatusChip;
}  // namespace Design

// The photo grid of a group card: as many columns as fit, each 190 to 250
// wide and 12 apart, worked out from the width the card gives it.
namespace SimilarPhotoGrid {

inline constexpr double minimumColumn = 190;
inline constexpr double maximumColumn = 250;
inline constexpr double spacing = 12;

struct Columns {
    int count = 1;
    double width = 0;
    bool operator==(const Columns&) const = default;
};
Columns columnsFor(double width);

// The part of a picture of `image` size that fills `area` with the aspect
// ratio kept: the whole of one side, the middle of the other.
QRectF fillSource(const QSizeF& image, const QSizeF& area);

}  // namespace SimilarPhotoGrid

// One line of outside text (a path, a file name): plain text in a tone,
// line breaks shown as spaces, shortened in its middle when it does not fit.
class MiddleElidedLine : public Design::ElidingLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLine(Design::TextTone tone, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QSize minimumSizeHint() const override;
};

// One photo of a group: its thumbnail, name, stored pixel size and file
// size, and "Show in Finder" as a button and as the only context-menu entry.
// The thumbnail is decoded when the tile is first painted.
class SimilarPhotoTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int thumbnailHeight = 132;
    enum class Thumbnail { notDecoded, picture, placeholder };

    SimilarPhotoTile(SimilarPhoto photo, std::function<void()> onReveal, QWidget* parent = nullptr);

    const SimilarPhoto& photo() const { return photo_; }
    Thumbnail thumbnail() const;
    MiddleElidedLine* nameLabel() const { return name_; }
    // "W × H · size" as shown.
    QString detailText() const;
    QPushButton* revealButton() const { return reveal_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class ThumbnailArea;

    SimilarPhoto photo_;
    std::function<void()> onReveal_;
    ThumbnailArea* area_;
    MiddleElidedLine* name_;
    QLabel* pixels_;
    QLabel* size_;
    QPushButton* reveal_;
};

// One group of similar photos: "Group N", the count and total size, the
// visual score, and a tile per photo in the group's order.
class SimilarPhotoGroupCard : public Design::CardSurface {
    Q_OBJECT
public:
    SimilarPhotoGroupCard(qint64 index, const SimilarPhotoGroup& group, std::function<void(const QString&)> onReveal,
                          QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QString score() const;
    const QList<SimilarPhotoTile*>& tiles() const { return tiles_; }

private:
    Design::ToneLabel* title_;
    Design::ToneLabel* subtitle_;
    Design::StatusChip* score_;
    QList<SimilarPhotoTile*> tiles_;
};
