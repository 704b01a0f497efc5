#include "views/gallery/Gallery.h"

#include "platform/Home.h"
#include "platform/PlatformLayout.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "services/FullDiskAccessProbe/FullDiskAccessProbe.h"
#include "support/TestEnvironment.h"
#include "views/Components/AdvisorFixture.h"
#include "views/Shell/MainWindowHost.h"
#include "views/Shell/ShellTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <QUuid>

namespace Gallery {

namespace {

// Answers "no access" in the macOS layout, as on every machine without the
// macOS permission; in the desktop layout, which has no such gate, as the
// program's own manager does.
class AccessOfTheLayout : public FullDiskAccessProbe {
public:
    QFuture<bool> hasFullDiskAccess() override
    {
        return QtFuture::makeReadyFuture(PlatformLayout::isDesktop() && FullDiskAccessManager().hasFullDiskAccess());
    }
};

// What the window works with; made before the window, gone after it.
struct WindowState {
    explicit WindowState(bool onboarded)
        : bundle(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/gallery-window-")
                                               + QUuid::createUuid().toString(QUuid::WithoutBraces)))
    {
        bundle->preferences.setBool(AppState::onboardingCompleteKey, onboarded);
        // The sidebar's badges of a finished scan. The macOS layout without
        // Full Disk Access, so that its banner shows; the desktop layout has
        // no such gate.
        bundle->scanWith(fixtureJunk(Home::path()));
        if (PlatformLayout::isDesktop())
            bundle->accessAsTheManagerAnswers();
        else
            bundle->withoutFullDiskAccess();
    }

    std::unique_ptr<StateBundle> bundle;
    AdvisorFixture advisor;
    AccessOfTheLayout probe;
};

class GalleryWindow : private WindowState, public MainWindowHost {
public:
    GalleryWindow(bool onboarded, std::function<QWidget*(const AppSection&, QWidget*)> makePage)
        : WindowState(onboarded),
          MainWindowHost(*bundle->state, bundle->preferences, ApplicationCommands{},
                         optionsFor(*this, std::move(makePage)))
    {
        setAttribute(Qt::WA_DontShowOnScreen);
    }

private:
    static Options optionsFor(WindowState& own, std::function<QWidget*(const AppSection&, QWidget*)> makePage)
    {
        Options options;
        options.mainWindow = {.permission = &own.bundle->coordinator,
                              .advisor = &own.advisor.advisor(),
                              .makePage = std::move(makePage)};
        // The introduction does not fire its confetti or step on by itself
        // while the picture is taken.
        options.onboarding = {.manager = &own.bundle->accessManager,
                              .probe = &own.probe,
                              .workspace = &own.bundle->workspace,
                              .feedback = &own.bundle->feedback,
                              .timing = {.autoAdvanceDelay = std::chrono::hours(1),
                                         .confettiDelay = std::chrono::hours(1)}};
        return options;
    }
};

}  // namespace

std::unique_ptr<QWidget> mainWindow(const AppSection& section, Factory page)
{
    auto window = std::make_unique<GalleryWindow>(true, [section, page](const AppSection& shown, QWidget* parent) {
        if (!(shown == section))
            return static_cast<QWidget*>(nullptr);
        std::unique_ptr<QWidget> made = page();
        made->setParent(parent);
        return made.release();
    });
    window->mainWindow()->navigate(section);
    return window;
}

std::unique_ptr<QWidget> onboardingWindow(int page)
{
    auto window = std::make_unique<GalleryWindow>(false, nullptr);
    for (int press = 0; press < page; ++press)
        window->onboarding()->findChild<QPushButton*>(QStringLiteral("onboarding.right"))->click();
    // The page dots spring to the page also under Reduce Motion; the picture
    // shows where they come to rest.
    QTest::qWait(1000);
    return window;
}

}  // namespace Gallery
