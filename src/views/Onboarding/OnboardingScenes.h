#pragma once

#include "views/design/Tokens.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class Preferences;
class QLabel;
class QPushButton;

namespace Design {
class ToneLabel;
}
class SystemFeedback;

namespace Design {
class ConfettiView;
}

// The four pages of the onboarding. They only present: the container
// (OnboardingView) supplies their space, the transitions and the buttons.
// Each page widget lives only while its page shows.
namespace Onboarding {

// The greeting: the program's symbol, the title and the licence line.
class WelcomeScene : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeScene(QWidget* parent = nullptr);
};

// Three features, one row each.
class MissionScene : public QWidget {
    Q_OBJECT
public:
    explicit MissionScene(QWidget* parent = nullptr);
};

// One feature: a tile with its symbol, a title and a wrapped line.
class FeatureRow : public QWidget {
    Q_OBJECT
public:
    FeatureRow(const QString& systemImage, Design::AdaptiveColor tint, const QString& title, const QString& body,
               QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What Full Disk Access is for, the demonstration, and the way to grant it.
class PermissionScene : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> revealAppInFinder;
        std::function<void()> resetPermissions;
    };

    PermissionScene(bool hasFda, bool hasOpenedSettings, Actions actions, QWidget* parent = nullptr);

    // Shows the texts and controls for this state.
    void update(bool hasFda, bool hasOpenedSettings);

    QString title() const;
    QString explanation() const;
    QPushButton* settingsButton() const { return settingsButton_; }

private:
    Actions actions_;
    QLabel* title_;
    Design::ToneLabel* explanation_;
    QWidget* grantedLabel_;
    QWidget* requestBlock_;
    QPushButton* settingsButton_;
    Design::ToneLabel* hint_;
    QWidget* links_;
};

// The closing page, with or without access, and the confetti of the first
// visit.
class ReadyScene : public QWidget {
    Q_OBJECT
public:
    ReadyScene(bool hasFda, Preferences& preferences, SystemFeedback& feedback,
               std::chrono::milliseconds confettiDelay, QWidget* parent = nullptr);

    void setHasFda(bool hasFda);

    QString title() const;
    QString line() const;
    // The confetti layer; null once the confetti has been seen.
    Design::ConfettiView* confetti() const { return confetti_; }
    bool isConfettiPending() const { return confettiWork_.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Preferences& preferences_;
    SystemFeedback& feedback_;
    class ReadyMedal* medal_;
    QLabel* title_;
    Design::ToneLabel* line_;
    Design::ConfettiView* confetti_ = nullptr;
    QTimer confettiWork_;
};

}  // namespace Onboarding
