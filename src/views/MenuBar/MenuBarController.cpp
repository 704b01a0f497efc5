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
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

MenuBarController::MenuBarController() : MenuBarController(Options{}) {}

MenuBarController::MenuBarController(Options options)
    : options_(std::move(options)),
      monitor_(options_.monitor ? *options_.monitor : SystemMonitor::shared()),
      preferences_(options_.preferences ? *options_.preferences : Preferences::standard())
{
    const bool tray = options_.trayAvailable ? options_.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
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
    tray_->setIcon(drawIcon(title_));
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

QIcon MenuBarController::drawIcon(const QString& title)
{
    // A tray icon is square at most sizes; the figure is drawn under the
    // gauge, small, so that it stays legible.
    const int side = 64;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Design::primaryText(Design::currentAppearance());
    const QString figure = title.trimmed();
    const QRectF gaugeRect = figure.isEmpty() ? QRectF(4, 4, 56, 56) : QRectF(14, 0, 36, 36);
    Design::Icons::paint(painter, gaugeRect, QStringLiteral("gauge.with.dots.needle.67percent"), ink);
    if (!figure.isEmpty()) {
        QFont font = Design::font(20, QFont::Bold);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(figure) > side) {
            font.setPointSizeF(font.pointSizeF() * side / metrics.horizontalAdvance(figure));
            painter.setFont(font);
        }
        painter.setPen(ink);
        painter.drawText(QRectF(0, 36, side, 28), Qt::AlignCenter, figure);
    }
    painter.end();
    return QIcon(pixmap);
}
