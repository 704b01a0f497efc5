#pragma once

#include "views/MenuBar/MenuBarMonitor.h"
#include "views/design/Tokens.h"

#include <QWidget>

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>

class MenuBarActionsModel;
#include "views/MenuBar/MenuBarMonitorView.h"
class Preferences;
class QSystemTrayIcon;
class SystemMonitor;

// The menu-bar monitor: a tray icon that draws the gauge and the chosen
// figure (a tray has no title text; the exact title is its tooltip), whose
// activation shows or closes a frameless popup holding the monitor's panel.
// It asks the sampler for a sample every 2 seconds for its whole life; where
// the desktop has no tray it shows nothing and still samples.
class MenuBarController : public QObject, public MenuBarMonitor {
    Q_OBJECT
public:
    struct Options {
        SystemMonitor* monitor = nullptr;    // SystemMonitor::shared()
        Preferences* preferences = nullptr;  // Preferences::standard()
        // Whether the desktop has a tray; QSystemTrayIcon's answer when empty.
        TrayAvailability trayAvailable{};
        // Makes the panel's quick actions; a model with its own engines when empty.
        std::function<std::shared_ptr<MenuBarActionsModel>()> makeActions{};
    };

    MenuBarController();
    explicit MenuBarController(Options options);
    ~MenuBarController() override;

    // The popup's content size; the panel inside it is 252 wide.
    static constexpr QSize popoverSize{248, 476};

    void teardown() override;
    // Recomputes the title from the stored metric and the sampler.
    void updateTitle();
    // Shows the popup, or closes it when shown.
    void togglePopover();

    const QUuid& monitorOwner() const { return owner_; }
    // The title now ("" for icon only).
    const QString& title() const { return title_; }
    // The tray icon, or null where there is no tray.
    QSystemTrayIcon* trayIcon() const { return tray_; }
    // The popup, once it was first shown.
    QWidget* popover() const { return popover_; }
    MenuBarMonitorView* panel() const { return panel_; }

    // The tray's picture for a panel of `appearance`: the gauge above the
    // title's figure, or a two-line figure ("↓1.2" over "MB/s"), or the gauge
    // alone; ink of the appearance inside a faint outline of the other one,
    // so that it also reads on a panel of the other kind.
    static QImage drawIcon(const QString& title, Design::Appearance appearance, int pixels = 64);
    // The lines of the figure of a title ("" for icon only).
    static QStringList figureLines(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Options options_;
    SystemMonitor& monitor_;
    Preferences& preferences_;
    const QUuid owner_ = QUuid::createUuid();
    QString title_;
    bool titlePending_ = false;
    bool tornDown_ = false;
    QSystemTrayIcon* tray_ = nullptr;
    QPointer<QWidget> popover_;
    QPointer<MenuBarMonitorView> panel_;
    QList<QMetaObject::Connection> connections_;
};
