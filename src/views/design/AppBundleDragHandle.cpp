/*
 * Paints a tile with the program's icon and a caption, and starts a file drag of path_ from it. A
 * hover change animates hoverBlend_ between 0 and 1, and paintEvent mixes the resting and hovered
 * looks by that value. A press only records where it happened; the drag begins in mouseMoveEvent
 * once the pointer has gone far enough. The icon is fetched on first use and shared by painting
 * and dragging.
 */
#include "views/design/AppBundleDragHandle.h"

#include "models/Localizable.h"
#include "platform/SystemWords.h"
#include "views/design/Components.h"
#include "views/design/HoverWatch.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"
#include "views/design/Tokens.h"

#include "platform/Paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVariantAnimation>

#include <cmath>

namespace Design {

namespace {

constexpr double tileSize = 84;
constexpr double tileRadius = 14;
constexpr double iconSize = 56;
constexpr double padding = 12;
constexpr double captionGap = 8;

QFont nameFont() { return font(11.5, QFont::DemiBold); }
QFont hintFont() { return font(10.5); }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

QString appBundleDragPath(const QString& executable, const QString& appImage, const QString& home)
{
    // An empty or relative value does not count as an AppImage, and the choice falls through to
    // the executable.
    if (appImage.startsWith(QLatin1Char('/')))
        return Paths::standardize(appImage);
    const QString file = Paths::standardize(executable);
    const QString folder = Paths::deletingLastComponent(file);
    if (Paths::lastComponent(folder) == QLatin1String("bin")) {
        const QString install = Paths::deletingLastComponent(folder);
        // Folders holding many programs, whose whole tree must not be dragged for one of them.
        // "/opt/tool/bin/app" gives "/opt/tool", but "/usr/bin/app" stays as it is. The home
        // folder is standardized like the executable so that the two compare equal as text.
        const QString shared[] = {QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/usr/local"),
                                  Paths::appendingComponent(Paths::standardize(home), QStringLiteral(".local"))};
        if (std::find(std::begin(shared), std::end(shared), install) == std::end(shared))
            return install;
    }
    return file;
}

std::unique_ptr<QMimeData> appBundleMimeData(const QString& path)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

DragTileLook dragTileLook(bool hovering)
{
    // The values follow the field order of DragTileLook, so a field added or moved there means
    // changing both lists.
    if (hovering)
        return {0.1, 1.5, false, 0.6, 1.04, 0.18, 8, 3};
    return {0.06, 0.5, true, 0.1, 1.0, 0.08, 4, 1};
}

AppBundleDragHandle::AppBundleDragHandle(QString path, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), hoverAnimation_(new QVariantAnimation(this))
{
    if (path_.isEmpty())
        path_ = appBundleDragPath(QCoreApplication::applicationFilePath(), qEnvironmentVariable("APPIMAGE"),
                                  QDir::homePath());
    // The file the handle carries is the program: its picture is the program's icon.
    setIconLookup([](const QString&) { return Icons::program(); });
    hoverAnimation_->setDuration(180);
    hoverAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverBlend_ = value.toDouble();
        update();
    });
    setAttribute(Qt::WA_Hover);
    watchHover(*this, [this](bool hovering) { setHovering(hovering); });
    setToolTip(SystemWords::tr("Drag this icon into the Full Disk Access list in System Settings."));
    setCursor(Qt::OpenHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppBundleDragHandle::setIconLookup(IconLookup lookup)
{
    // Asked when first drawn, so a lookup set after construction is the only one asked.
    iconLookup_ = std::move(lookup);
    // Forgets the icon of the earlier lookup; the next paint or drag then asks the new one.
    icon_.reset();
    update();
}

std::unique_ptr<QMimeData> AppBundleDragHandle::mimeData() const
{
    return appBundleMimeData(path_);
}

QSize AppBundleDragHandle::sizeHint() const
{
    const QFontMetricsF name(nameFont());
    const QFontMetricsF hint(hintFont());
    const double textWidth = std::max(name.horizontalAdvance(Localizable::tr("Sorvane.app")),
                                      hint.horizontalAdvance(Localizable::tr("Drag to the Settings list")));
    // With short captions the tile decides the width: 84 + 2 * 12 = 108. The height adds up the
    // same tile, gap and text lines, with 1 between the lines, that paintEvent lays out, so the
    // two must change together. Rounding up keeps a fraction of a pixel from being cut off.
    const double width = std::max(tileSize, textWidth) + 2 * padding;
    const double height = padding + tileSize + captionGap + name.height() + 1 + hint.height() + padding;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

const QIcon& AppBundleDragHandle::icon() const
{
    // An empty optional means "not asked yet". A null icon is stored as an answer too, so a lookup
    // that finds nothing is not repeated at every paint.
    if (!icon_)
        icon_ = iconLookup_ ? iconLookup_(path_) : QIcon();
    return *icon_;
}

void AppBundleDragHandle::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    hoverAnimation_->stop();
    // Starting from the current blend lets the pointer leave midway without a jump: at 0.4 the way
    // back runs from 0.4 to 0, not from 1.
    hoverAnimation_->setStartValue(hoverBlend_);
    hoverAnimation_->setEndValue(hovering ? 1.0 : 0.0);
    Motion::start(*hoverAnimation_);
    // Reads the value back so the blend matches the animation straight after the start, without
    // waiting for its next valueChanged.
    hoverBlend_ = hoverAnimation_->currentValue().toDouble();
    update();
}

void AppBundleDragHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPosition_ = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void AppBundleDragHandle::mouseMoveEvent(QMouseEvent* event)
{
    // pressed_ tells that a left press landed here and has not yet become a drag. It is not
    // cleared on release, so the live button state is needed as well to rule out plain pointer
    // movement.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Keeps a slightly shaky click from turning into a drag. The distance is the sum of both axes:
    // 6 across and 5 down count as 11.
    if ((event->position().toPoint() - pressPosition_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec(), which returns only when the drag is over, so one press starts one
    // drag.
    pressed_ = false;
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the data, so the unique_ptr has to let go of it or it would be
    // deleted twice.
    drag->setMimeData(mimeData().release());
    if (!icon().isNull())
        drag->setPixmap(icon().pixmap(QSize(56, 56), devicePixelRatioF()));
    // Move is not offered, so a target has no leave to take the program's file away; copy is the
    // preferred action.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

void AppBundleDragHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Appearance appearance = appearanceOf(palette());
    const QColor primary = primaryText(appearance);
    const DragTileLook rest = dragTileLook(false);
    const DragTileLook hover = dragTileLook(true);
    const double t = hoverBlend_;
    // Opacities and sizes can be blended, but a dashed edge cannot be mixed with a solid one, so
    // the edge changes as a whole at the halfway point.
    const bool hovered = t >= 0.5;

    const QRectF tile(width() / 2.0 - tileSize / 2, padding, tileSize, tileSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(primary, lerp(rest.fillOpacity, hover.fillOpacity, t)));
    painter.drawRoundedRect(tile, tileRadius, tileRadius);

    const DragTileLook edge = hovered ? hover : rest;
    QPen pen(edge.dashedEdge ? withAlpha(primary, edge.edgeOpacity) : Tint::blue.withOpacity(edge.edgeOpacity, appearance),
             edge.edgeWidth);
    // Qt measures dashes in pen widths, so dividing by the width keeps them 3 units long: at width
    // 0.5 the pattern is 6 and 6.
    if (edge.dashedEdge)
        pen.setDashPattern({3 / edge.edgeWidth, 3 / edge.edgeWidth});  // in line widths
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so insetting by half its width keeps it inside the tile. At
    // width 1.5 the inset is 0.75 and the corner radius 13.25.
    const double half = edge.edgeWidth / 2;
    painter.drawRoundedRect(tile.adjusted(half, half, -half, -half), tileRadius - half, tileRadius - half);

    // The icon, scaled about its centre, over its shadow.
    const double scale = lerp(rest.iconScale, hover.iconScale, t);
    const double size = iconSize * scale;
    const QRectF iconRect(tile.center().x() - size / 2, tile.center().y() - size / 2, size, size);
    const CardShadow shadow{lerp(rest.shadowOpacity, hover.shadowOpacity, t), lerp(rest.shadowRadius, hover.shadowRadius, t),
                            QPointF(0, lerp(rest.shadowDown, hover.shadowDown, t))};
    if (!icon().isNull()) {
        paintShadow(painter, iconRect.adjusted(size * 0.1, size * 0.1, -size * 0.1, -size * 0.1), size * 0.2, shadow);
        // The empty source rectangle stands for the whole pixmap, whatever size the icon supplied.
        painter.drawPixmap(iconRect, icon().pixmap(QSize(256, 256)), QRectF());
    } else {
        // Without an icon a symbol takes its place and grows with the same scale, from 36 to 37.44
        // when hovered.
        const double symbol = 36 * scale;
        Icons::paint(painter,
                     QRectF(tile.center().x() - symbol / 2, tile.center().y() - symbol / 2, symbol, symbol),
                     QStringLiteral("app.fill"), Tint::blue.resolve(appearance));
    }

    // Caption: always the program's name, whatever the file is called.
    const QFontMetricsF name(nameFont());
    const QFontMetricsF hint(hintFont());
    // QRectF's bottom is top plus height, so the caption starts at 12 + 84 + 8 = 104, as sizeHint
    // reckons.
    const double top = tile.bottom() + captionGap;
    painter.setFont(nameFont());
    painter.setPen(primary);
    painter.drawText(QRectF(0, top, width(), name.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                     Localizable::tr("Sorvane.app"));
    painter.setFont(hintFont());
    painter.setPen(secondaryText(appearance));
    painter.drawText(QRectF(0, top + name.height() + 1, width(), hint.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                     Localizable::tr("Drag to the Settings list"));
}

}  // namespace Design
