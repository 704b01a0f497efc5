#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class FullDiskAccessManager;
class FullDiskAccessProbe;
class Preferences;
class QPushButton;
class QVariantAnimation;
class SystemFeedback;
class Workspace;

namespace Onboarding {

// The four pages, in the order they are shown (the integer values are fixed).
enum class Page { welcome = 0, mission = 1, permission = 2, ready = 3 };

inline constexpr int pageCount = 4;

// The page of an integer value; none outside 0 to 3.
std::optional<Page> pageFromRaw(int raw);

// Where a step of `step` pages from `page` leads: the target clamped to the
// first and last page, or none when that is `page` itself (a no-op move).
std::optional<Page> stepTarget(Page page, int step);

// The flag that ends the onboarding for good.
inline constexpr const char* completeKey = "Sorvane.OnboardingComplete";
// Set once the ready page has shown its confetti.
inline constexpr const char* confettiSeenKey = "Sorvane.HasSeenWelcomeConfetti";

// The waits of the onboarding.
struct Timing {
    // How often the permission page probes access.
    std::chrono::milliseconds pollInterval{1000};
    // From seeing access on the permission page to moving on by itself.
    std::chrono::milliseconds autoAdvanceDelay{800};
    // From opening the settings page to showing the program in the file
    // manager.
    std::chrono::milliseconds revealDelay{500};
    // How long the ready page must stay before its confetti fires.
    std::chrono::milliseconds confettiDelay{350};
};

}  // namespace Onboarding

// The first-run onboarding: four pages (welcome, what the program does, the
// Full Disk Access permission, ready) with a page-dot bar and Back, Skip,
// Next, Continue and Start. The pages and the bar lie in a frame of a fixed
// 680 x 560, centred; the backdrop fills the whole view.
//
// While the permission page shows, and only then, it probes access once a
// second; a grant seen there moves on to the ready page by itself after the
// auto-advance delay, unless the page changed meanwhile. Finishing ("Skip" on
// the welcome page, "Start" on the ready page) sets "Sorvane.OnboardingComplete"
// in the preference store and emits `completed()`; it starts no scan, service
// or scheduler. A GUI-thread object.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    using Page = Onboarding::Page;

    // What the onboarding works with. Pointers are not owned and must
    // outlive the view; an empty member means the standard object.
    struct Options {
        // Holds the onboarding flags; Preferences::standard() when null.
        Preferences* preferences = nullptr;
        // Registers, reveals and resets; FullDiskAccessManager::shared() when null.
        FullDiskAccessManager* manager = nullptr;
        // Answers whether access is held; the manager's probe, run off the
        // GUI thread, when null.
        FullDiskAccessProbe* probe = nullptr;
        // Opens the settings page; the desktop's workspace when null.
        Workspace* workspace = nullptr;
        // Plays the grant's pulse; the standard feedback when null.
        SystemFeedback* feedback = nullptr;
        Onboarding::Timing timing{};
    };

    static constexpr int fixedWidth = 680;
    static constexpr int fixedHeight = 560;

    explicit OnboardingView(QWidget* parent = nullptr);
    explicit OnboardingView(Options options, QWidget* parent = nullptr);
    ~OnboardingView() override;

    Page page() const { return page_; }
    // The last probe's answer.
    bool hasFda() const { return hasFda_; }
    bool hasOpenedSettings() const { return hasOpenedSettings_; }
    bool isAutoAdvanceScheduled() const { return autoAdvance_.isActive(); }
    // Whether the access poll is running (only on the permission page).
    bool isPolling() const { return poll_.isActive(); }
    // The page widget on screen.
    QWidget* currentPage() const { return pageWidget_; }
    // The fixed frame of the pages and the bar.
    QWidget* frame() const { return frame_; }

Q_SIGNALS:
    // The onboarding is over; "Sorvane.OnboardingComplete" is already true.
    void completed();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void advance(int step);
    void finish();
    void refreshFda();
    void applyProbe(bool granted);
    void openSettings();
    void resetPermissions();
    void showPage(int direction);
    std::unique_ptr<QWidget> makePage();
    void updateBottomBar();

    Preferences& preferences_;
    FullDiskAccessManager& manager_;
    std::unique_ptr<FullDiskAccessProbe> ownProbe_;
    FullDiskAccessProbe& probe_;
    Workspace& workspace_;
    SystemFeedback& feedback_;
    const Onboarding::Timing timing_;

    QWidget* frame_ = nullptr;
    Page page_ = Page::welcome;
    bool hasFda_ = false;
    bool hasOpenedSettings_ = false;
    bool shownOnce_ = false;
    bool probeRunning_ = false;
    bool finished_ = false;

    QTimer poll_;
    QTimer autoAdvance_;
    QTimer reveal_;

    // The backdrop's glow drifts left as the pages advance.
    double backdropShift_ = 0;
    QVariantAnimation* backdropAnimation_;

    QWidget* stage_;
    QPointer<QWidget> pageWidget_;
    QPushButton* leftButton_;
    QPushButton* rightButton_;
    QPushButton* startButton_;
    class PageDots* dots_;
    class PageTransition* transition_;
};
