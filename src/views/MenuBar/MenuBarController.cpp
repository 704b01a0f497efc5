#include "views/MenuBar/MenuBarController.h"

#include "models/Localizable.h"
#include "platform/Notifier.h"
#include "platform/Preferences.h"
#include "services/SystemMonitor/SystemMonitor.h"
#include "viewmodels/MenuBar/MenuBarActionsModel.h"
#include "views/MenuBar/MenuBarMetric.h"
#include "views/MenuBar/MenuBarMonitorView.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Tokens.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QTransform>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>

MenuBarController::MenuBarController() : MenuBarController(Options{}) {}

MenuBarController::MenuBarController(Options options)
    : options_(std::move(options)),
      monitor_(options_.monitor ? *options_.monitor : SystemMonitor::shared()),
      preferences_(options_.preferences ? *options_.preferences : Preferences::standard())
{
    const bool tray = MenuBarMonitors::isTrayAvailable(options_.trayAvailable);
    if (tray) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setObjectName(QStringLiteral("SorvaneSystemMonitor"));
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                togglePopover();
        });
        tray_->show();
    }
    monitor_.start(owner_, 2.0);
    updateTitle();
    // A change of appearance (the setting, or the desktop's palette under
    // "System") redraws the icon at once.
    qApp->installEventFilter(this);

    connections_ << connect(&monitor_, &SystemMonitor::changed, this, [this] {
        // A sample assigns every figure: one title for all of them.
        if (titlePending_)
            return;
        titlePending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            titlePending_ = false;
            if (!tornDown_)
                updateTitle();
        }, Qt::QueuedConnection);
    });
    connections_ << connect(&Notifier::shared(), &Notifier::menuBarMetricChanged, this, [this] {
        if (!tornDown_)
            updateTitle();
    });
}

MenuBarController::~MenuBarController()
{
    teardown();
}

void MenuBarController::teardown()
{
    if (tornDown_)
        return;
    tornDown_ = true;
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    qApp->removeEventFilter(this);
    if (popover_) {
        popover_->close();
        delete popover_;
    }
    delete tray_;
    tray_ = nullptr;
    monitor_.stop(owner_);
}

void MenuBarController::updateTitle()
{
    MenuBarMetrics::Figures figures;
    figures.cpuUsage = monitor_.cpuUsage();
    figures.memoryFraction = monitor_.memoryFraction();
    figures.networkDownBytesPerSec = monitor_.networkDownBytesPerSec();
    title_ = MenuBarMetrics::title(MenuBarMetrics::current(preferences_), figures);
    if (!tray_)
        return;
    QIcon icon;
    for (const int pixels : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(drawIcon(title_, Design::currentAppearance(), pixels)));
    tray_->setIcon(icon);
    const QString name = Localizable::tr("System Monitor");
    tray_->setToolTip(title_.isEmpty() ? name : title_);
}

void MenuBarController::togglePopover()
{
    if (tornDown_)
        return;
    if (popover_ && popover_->isVisible()) {
        popover_->close();
        return;
    }
    if (!popover_) {
        // The card surface is painted in the appearance in force, so an open
        // panel follows a change of appearance.
        auto* popup = new Design::CardSurface({.padding = 0, .elevation = Design::CardElevation::flat, .cornerRadius = 0});
        popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        popup->setObjectName(QStringLiteral("menubar.popover"));
        popup->setAttribute(Qt::WA_DeleteOnClose, false);
        popup->setFixedSize(popoverSize);
        MenuBarMonitorView::Options panelOptions;
        panelOptions.monitor = &monitor_;
        panelOptions.preferences = &preferences_;
        if (options_.makeActions)
            panelOptions.actions = options_.makeActions();
        // The panel keeps its own width; the popup shows what fits of it.
        panel_ = new MenuBarMonitorView(std::move(panelOptions), popup);
        panel_->setGeometry(0, 0, MenuBarMonitorView::panelWidth, popoverSize.height());
        popover_ = popup;
    }
    // Below the tray icon where the desktop says where it is, else at the pointer.
    QPoint anchor = QCursor::pos();
    if (tray_ && tray_->geometry().isValid())
        anchor = tray_->geometry().bottomLeft();
    if (const QScreen* screen = QGuiApplication::screenAt(anchor)) {
        const QRect area = screen->availableGeometry();
        anchor.setX(std::clamp(anchor.x(), area.left(), std::max(area.left(), area.right() - popoverSize.width())));
        anchor.setY(std::clamp(anchor.y(), area.top(), std::max(area.top(), area.bottom() - popoverSize.height())));
    }
    popover_->move(anchor);
    popover_->show();
    popover_->activateWindow();
}

bool MenuBarController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !tornDown_)
        updateTitle();
    return QObject::eventFilter(watched, event);
}

QStringList MenuBarController::figureLines(const QString& title)
{
    // " 37%" is one line; " ↓1.2 MB/s" two, the number over its unit.
    const QString figure = title.trimmed();
    if (figure.isEmpty())
        return {};
    const qsizetype space = figure.lastIndexOf(QLatin1Char(' '));
    if (space < 0)
        return {figure};
    return {figure.left(space).trimmed(), figure.mid(space + 1)};
}

namespace {

// `line` as a path that fills `box`: capitals two thirds of its height,
// narrowed (to no less than 70 %) rather than made smaller where the line is
// wide, as a tray shows the icon at 22 to 32 pixels.
QPainterPath figurePath(const QString& line, const QRectF& box)
{
    QFont font = Design::font(12, QFont::Bold);
    font.setPixelSize(std::max(6, int(box.height() * 0.67 / 0.72)));
    QPainterPath path;
    path.addText(QPointF(0, 0), font, line);
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return path;
    constexpr double narrowest = 0.7;
    const double across = std::min(1.0, (box.width() - 4) / bounds.width());
    const double down = std::min({1.0, (box.height() - 2) / bounds.height(), across / narrowest});
    QTransform place;
    place.translate(box.center().x(), box.center().y());
    place.scale(across, down);
    place.translate(-bounds.center().x(), -bounds.center().y());
    return place.map(path);
}

}  // namespace

QImage MenuBarController::drawIcon(const QString& title, Design::Appearance appearance, int pixels)
{
    // A tray icon is square and small (22 to 32 pixels): the figure takes
    // the whole width and most of the height. Drawn in units of a 64-pixel
    // square, scaled to the size asked, so each size is sharp.
    const int side = 64;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / double(side), pixels / double(side));
    const bool dark = appearance == Design::Appearance::dark;
    const QColor ink = Design::primaryText(appearance);
    const QColor outline = dark ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 170);
    const QStringList lines = figureLines(title);

    // The gauge, its outline drawn first around it.
    const auto gauge = [&](const QRectF& rect) {
        const QString symbol = QStringLiteral("gauge.with.dots.needle.67percent");
        for (const QPointF offset : {QPointF(-2, 0), QPointF(2, 0), QPointF(0, -2), QPointF(0, 2)})
            Design::Icons::paint(painter, rect.translated(offset), symbol, outline);
        Design::Icons::paint(painter, rect, symbol, ink);
    };
    // A line of text filling `box`, inside its outline.
    const auto text = [&](const QString& line, const QRectF& box) {
        const QPainterPath path = figurePath(line, box);
        painter.strokePath(path, QPen(outline, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(path, ink);
    };

    if (lines.isEmpty()) {
        gauge(QRectF(4, 4, 56, 56));
    } else if (lines.size() == 1) {
        gauge(QRectF(21, 1, 22, 22));
        text(lines[0], QRectF(0, 22, side, side - 22));
    } else {
        text(lines[0], QRectF(0, 0, side, side / 2.0));
        text(lines[1], QRectF(0, side / 2.0, side, side / 2.0));
    }
    painter.end();
    return image;
}
