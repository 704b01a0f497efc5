/*
 * Builds the menu bar, then fills the one window with either the introduction or the main content.
 * The stored onboarding flag decides this once, during construction. When the introduction reports
 * completion, the same window drops it and takes the main content instead, so menus and window
 * stay as they are. Menu commands are copied into their connections, so the caller's command
 * object is not needed afterwards.
 */
#include "views/MainWindowHost.h"

#include "logic/utilities/AppIdentity.h"
#include "models/Localizable.h"
#include "platform/Preferences.h"
#include "viewmodels/AppState.h"
#include "views/design/Components.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

MainWindowHost::MainWindowHost(AppState& state, Preferences& preferences, ApplicationCommands commands)
    : MainWindowHost(state, preferences, std::move(commands), Options())
{
}

// The state object and the preferences are kept by reference and must outlive the window.
MainWindowHost::MainWindowHost(AppState& state, Preferences& preferences, ApplicationCommands commands,
                               Options options, QWidget* parent)
    : QMainWindow(parent), state_(state), preferences_(preferences), options_(options)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(AppIdentity::name());
    installMenus(commands);
    resize(defaultWidth, defaultHeight);
    showContent();
}

void MainWindowHost::installMenus(const ApplicationCommands& commands)
{
    // No "New Window": the program has one main window.
    QMenu* file = menuBar()->addMenu(Localizable::tr("File"));
    settingsAction_ = file->addAction(Localizable::tr("Settings…"));
    settingsAction_->setObjectName(QStringLiteral("action.settings"));
    // Qt maps CTRL to the Command key on macOS, so this is Command-comma there.
    settingsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // On macOS the role moves the entry into the application menu, whatever menu it was added to;
    // QuitRole below does the same.
    settingsAction_->setMenuRole(QAction::PreferencesRole);
    // Calling an empty std::function throws, so an entry without a command stays unconnected and
    // does nothing when chosen.
    if (commands.openSettings)
        connect(settingsAction_, &QAction::triggered, this, [open = commands.openSettings] { open(); });
    file->addSeparator();
    quitAction_ = file->addAction(Localizable::tr("Quit Sorvane"));
    quitAction_->setObjectName(QStringLiteral("action.quit"));
    quitAction_->setShortcut(QKeySequence::Quit);
    quitAction_->setMenuRole(QAction::QuitRole);
    if (commands.quit)
        connect(quitAction_, &QAction::triggered, this, [quit = commands.quit] { quit(); });

    // Without this command the whole menu is left out, and both update pointers stay null.
    if (commands.checkForUpdates) {
        updatesMenu_ = menuBar()->addMenu(Localizable::tr("Updates"));
        updatesMenu_->setObjectName(QStringLiteral("menu.updates"));
        checkForUpdatesAction_ = updatesMenu_->addAction(Localizable::tr("Check for Updates"));
        checkForUpdatesAction_->setObjectName(QStringLiteral("action.checkForUpdates"));
        checkForUpdatesAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
        connect(checkForUpdatesAction_, &QAction::triggered, this,
                [check = commands.checkForUpdates] { check(); });
    }
}

void MainWindowHost::showContent()
{
    // A missing flag reads as false, so a first start shows the introduction.
    if (preferences_.boolValue(AppState::onboardingCompleteKey, false)) {
        showMainWindowContent();
        return;
    }
    // The introduction at its fixed size, centred on the window colour; the
    // window is no smaller than it.
    OnboardingView::Options onboarding = options_.onboarding;
    // Preferences already set in the options win; the window's own ones only fill the gap.
    if (!onboarding.preferences)
        onboarding.preferences = &preferences_;
    auto* backdrop = new Design::AmbientBackdrop(this);
    auto* centre = new QVBoxLayout(backdrop);
    centre->setContentsMargins(0, 0, 0, 0);
    onboarding_ = new OnboardingView(onboarding, backdrop);
    centre->addWidget(onboarding_, 0, Qt::AlignCenter);
    setCentralWidget(backdrop);
    // Finishing swaps in the main window. The introduction goes later, as
    // the signal comes from inside one of its buttons.
    connect(onboarding_, &OnboardingView::completed, this, [this] {
        // Cleared first, as the introduction is a child of the backdrop and is deleted along with
        // it.
        onboarding_ = nullptr;
        // Taking the widget out passes its ownership to this code, which therefore has to delete
        // it.
        QWidget* old = takeCentralWidget();
        old->hide();
        old->deleteLater();
        showMainWindowContent();
    });
}

void MainWindowHost::showMainWindowContent()
{
    // From here on mainWindow() is no longer null; setCentralWidget takes over ownership.
    mainWindow_ = new MainWindow(state_, options_.mainWindow, this);
    setCentralWidget(mainWindow_);
}
