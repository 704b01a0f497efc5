#include "views/Shell/MainWindowHost.h"

#include "logic/utilities/AppIdentity.h"
#include "models/Localizable.h"
#include "platform/Preferences.h"
#include "viewmodels/AppState.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>

MainWindowHost::MainWindowHost(AppState& state, Preferences& preferences, ApplicationCommands commands)
    : MainWindowHost(state, preferences, std::move(commands), Options())
{
}

MainWindowHost::MainWindowHost(AppState& state, Preferences& preferences, ApplicationCommands commands,
                               Options options, QWidget* parent)
    : QMainWindow(parent), state_(state), preferences_(preferences), options_(options)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(AppIdentity::name());
    installMenus(commands);
    showContent();
    resize(firstSize(availableArea()));
}

QSize MainWindowHost::firstSize(const QSize& available)
{
    const QSize wanted(defaultWidth, defaultHeight);
    return available.isEmpty() ? wanted : wanted.boundedTo(available);
}

QSize MainWindowHost::availableArea() const
{
    const QScreen* shown = screen();
    return shown ? shown->availableGeometry().size() : QSize();
}

void MainWindowHost::setContent(QWidget* content)
{
    // Content that needs more room than the screen has (a small screen, a
    // large scale factor) scrolls inside the window instead of pushing the
    // window past the screen's edges or being squeezed.
    const QSize needed = content->minimumSize().expandedTo(content->minimumSizeHint())
                         + QSize(0, menuBar()->sizeHint().height());
    const QSize available = availableArea();
    if (available.isEmpty() || (needed.width() <= available.width() && needed.height() <= available.height())) {
        setCentralWidget(content);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("main.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // The pages' backdrop shows through (setWidget turns filling on).
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    setCentralWidget(scroll);
    setMinimumSize(needed.boundedTo(available));
}

void MainWindowHost::installMenus(const ApplicationCommands& commands)
{
    // No "New Window": the program has one main window.
    QMenu* file = menuBar()->addMenu(Localizable::tr("File"));
    settingsAction_ = file->addAction(Localizable::tr("Settings…"));
    settingsAction_->setObjectName(QStringLiteral("action.settings"));
    settingsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settingsAction_->setMenuRole(QAction::PreferencesRole);
    if (commands.openSettings)
        connect(settingsAction_, &QAction::triggered, this, [open = commands.openSettings] { open(); });
    file->addSeparator();
    quitAction_ = file->addAction(Localizable::tr("Quit Sorvane"));
    quitAction_->setObjectName(QStringLiteral("action.quit"));
    quitAction_->setShortcut(QKeySequence::Quit);
    quitAction_->setMenuRole(QAction::QuitRole);
    if (commands.quit)
        connect(quitAction_, &QAction::triggered, this, [quit = commands.quit] { quit(); });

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
    if (preferences_.boolValue(AppState::onboardingCompleteKey, false)) {
        showMainWindowContent();
        return;
    }
    // The introduction fills the window with its backdrop, its pages in
    // their fixed frame in the middle; the window is no smaller than it.
    OnboardingView::Options onboarding = options_.onboarding;
    if (!onboarding.preferences)
        onboarding.preferences = &preferences_;
    onboarding_ = new OnboardingView(onboarding, this);
    setContent(onboarding_);
    // Finishing swaps in the main window. The introduction goes later, as
    // the signal comes from inside one of its buttons.
    connect(onboarding_, &OnboardingView::completed, this, [this] {
        onboarding_ = nullptr;
        QWidget* old = takeCentralWidget();
        old->hide();
        old->deleteLater();
        showMainWindowContent();
    });
}

void MainWindowHost::showMainWindowContent()
{
    mainWindow_ = new MainWindow(state_, options_.mainWindow, this);
    setContent(mainWindow_);
}
