/*
 * Registers gallery pictures of the introduction: each page by itself at the view's fixed size,
 * and each page again inside the main window. A single-page picture builds a complete onboarding
 * on a fake workspace and a probe with a set answer, then clicks the right-hand button until its
 * page is reached. The window entries leave that set-up to Gallery::onboardingWindow and pass it
 * just a number from 0 to 3.
 */
#include "views/Onboarding/OnboardingView.h"

#include "platform/Preferences.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "services/FullDiskAccessProbe/FullDiskAccessProbe.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"
#include "views/design/MotionSetting.h"
#include "views/gallery/Gallery.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Answers the same every time.
class FixedProbe : public FullDiskAccessProbe {
public:
    explicit FixedProbe(bool granted) : granted_(granted) {}
    // The future is already finished when it is returned, so the answer depends on no thread or
    // timer.
    QFuture<bool> hasFullDiskAccess() override { return QtFuture::makeReadyFuture(granted_); }

private:
    bool granted_;
};

// The onboarding on one page, with motion reduced so every element shows
// its final state.
class OnboardingPicture : public QWidget {
public:
    OnboardingPicture(int presses, bool granted)
        : motion_(true),
          preferences_(TestEnvironment::configFolder() + QStringLiteral("/gallery-onboarding.json")),
          manager_(FullDiskAccessManager::Options{.workspace = &workspace_}),
          probe_(granted)
    {
        // The ready page shows its confetti layer but fires nothing here.
        preferences_.remove(QLatin1String(Onboarding::confettiSeenKey));
        // Both delays are far longer than the wait below. With access granted, a short
        // autoAdvanceDelay could carry the permission page on to the ready page before the picture
        // is taken.
        view_ = new OnboardingView(OnboardingView::Options{.preferences = &preferences_,
                                                           .manager = &manager_,
                                                           .probe = &probe_,
                                                           .workspace = &workspace_,
                                                           .timing = {.autoAdvanceDelay = std::chrono::hours(1),
                                                                      .confettiDelay = std::chrono::hours(1)}},
                                   this);
        // click() needs no mouse event, so it works before the widget is on screen. Two presses
        // lead from welcome over mission to permission.
        for (int press = 0; press < presses; ++press)
            view_->findChild<QPushButton*>(QStringLiteral("onboarding.right"))->click();
        // The page dots spring to the page also under Reduce Motion; the
        // picture shows where they come to rest.
        QTest::qWait(1000);
    }

private:
    MotionSetting motion_;
    Preferences preferences_;
    // Declared before manager_, which receives its address: members are built in this order and
    // destroyed in reverse, so the workspace outlives the manager.
    FakeWorkspace workspace_;
    FullDiskAccessManager manager_;
    FixedProbe probe_;
    OnboardingView* view_;
};

const QSize onboardingSize(OnboardingView::fixedWidth, OnboardingView::fixedHeight);

SORVANE_GALLERY_PAGE(QStringLiteral("onboarding-1"), [] { return std::make_unique<OnboardingPicture>(0, false); },
                     onboardingSize);
SORVANE_GALLERY_PAGE(QStringLiteral("onboarding-2"), [] { return std::make_unique<OnboardingPicture>(1, false); },
                     onboardingSize);
SORVANE_GALLERY_PAGE(QStringLiteral("onboarding-3"), [] { return std::make_unique<OnboardingPicture>(2, false); },
                     onboardingSize);
// The same two presses as "onboarding-3"; only the probe's answer differs, which gives the page
// its granted look.
SORVANE_GALLERY_PAGE(QStringLiteral("onboarding-3-granted"),
                     [] { return std::make_unique<OnboardingPicture>(2, true); }, onboardingSize);
SORVANE_GALLERY_PAGE(QStringLiteral("onboarding-4"), [] { return std::make_unique<OnboardingPicture>(3, false); },
                     onboardingSize);

// The introduction as the main window shows it on a first start.
SORVANE_GALLERY_WINDOW(QStringLiteral("onboarding-1"), [] { return Gallery::onboardingWindow(0); });
SORVANE_GALLERY_WINDOW(QStringLiteral("onboarding-2"), [] { return Gallery::onboardingWindow(1); });
SORVANE_GALLERY_WINDOW(QStringLiteral("onboarding-3"), [] { return Gallery::onboardingWindow(2); });
SORVANE_GALLERY_WINDOW(QStringLiteral("onboarding-4"), [] { return Gallery::onboardingWindow(3); });

}  // namespace
