#pragma once

#include "models/ManagedAppUpdate.h"
#include "views/design/Tokens.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class AppState;
class ApplicationUpdater;
class Confirmer;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace Design {
class ToneLabel;
}  // namespace Design

// The App Updates page: outdated Homebrew casks, the user's selection and
// the upgrade of the confirmed ones, through the page's own updater. Never
// checks by itself; each time it is shown it looks for `brew` again.
class AppUpdatesView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The updater; the page makes and owns one when null.
        ApplicationUpdater* updater = nullptr;
        // Asks before an upgrade; Confirmer::standard() when null.
        Confirmer* confirmer = nullptr;
        // "Now" for "Last checked"; the current time when empty.
        std::function<QDateTime()> clock;
        // How often "Last checked" is written again.
        int tickMilliseconds = 60'000;
    };

    explicit AppUpdatesView(AppState& state, QWidget* parent = nullptr);
    AppUpdatesView(AppState& state, Options options, QWidget* parent = nullptr);
    ~AppUpdatesView() override;

    ApplicationUpdater& updater() const { return *updater_; }
    QPushButton* checkButton() const { return check_; }
    QPushButton* upgradeButton() const { return upgrade_; }
    QWidget* upgradeBar() const { return bar_; }
    QLabel* barTitle() const;
    // The content card on show ("appUpdates.content.<kind>").
    QWidget* contentCard() const { return contentCard_; }
    QLabel* lastCheckedLabel() const;
    QWidget* statusCard() const { return statusCard_; }
    // The casks the open (or last) confirmation is about.
    const QList<ManagedAppUpdate>& confirmationSelection() const { return confirmationSelection_; }

    // Opens the confirmation for the selected, unpinned casks.
    void requestUpgrade();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void refreshLastChecked();
    QWidget* makeContentCard();
    QWidget* makeUpdatesCard();
    QWidget* makeRow(const ManagedAppUpdate& update);
    QWidget* makeStateCard(const QString& title, const QString& message, const QString& symbol,
                           Design::AdaptiveColor tint);

    AppState& state_;
    std::unique_ptr<ApplicationUpdater> ownUpdater_;
    ApplicationUpdater* updater_;
    Confirmer& confirmer_;
    std::function<QDateTime()> clock_;
    QTimer* tick_;
    bool refreshPending_ = false;
    QPushButton* check_;
    QWidget* lastCheckedBox_;
    Design::ToneLabel* lastChecked_;
    QWidget* statusCard_;
    Design::ToneLabel* statusText_;
    QVBoxLayout* contentSlot_;
    QWidget* contentCard_ = nullptr;
    QWidget* bar_;
    Design::ToneLabel* barTitle_;
    QPushButton* upgrade_;
    QList<ManagedAppUpdate> confirmationSelection_;
};
