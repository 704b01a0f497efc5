#pragma once

#include "models/CleanableItem.h"
#include "models/ScanState.h"
#include "viewmodels/AppState.h"
#include "views/Shell/DetailPages.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class StateWatch;

namespace Design {
class StatusChip;
}

namespace Dashboard {
class PhaseContent;
}

// The Overview: the home of Smart Scan. A fixed header (title, the phase's
// subtitle, the status chip and the last activity) over one content that
// follows the state object's scan phase: the idle content (disk, scan button,
// tool shortcuts), the scan progress, the results, the cleaning progress and
// the cleaning outcome. It reads the state object and calls its actions;
// nothing is removed without the confirmation.
class DashboardView : public QWidget {
    Q_OBJECT

public:
    // Asks whether to go ahead with a clean; `answer(true)` confirms. It may
    // answer later (the real one is a window-modal alert opened with open()).
    using Confirmer = std::function<void(QWidget* page, const QString& title, const QString& message,
                                         std::function<void(bool confirmed)> answer)>;
    // Calls `tick` periodically while `owner` lives.
    using Periodic = std::function<void(QObject* owner, std::function<void()> tick)>;

    struct Options {
        // "Now" for the last-activity line; the current time when empty.
        std::function<QDateTime()> clock;
        // Redraws the last-activity line; every 60 seconds from now when empty.
        Periodic everyMinute;
        // The clean confirmation; a Design::Alert when empty.
        Confirmer confirm;
    };

    DashboardView(AppState& state, DetailPages::Navigate onNavigate, QWidget* parent = nullptr);
    DashboardView(AppState& state, DetailPages::Navigate onNavigate, Options options, QWidget* parent = nullptr);
    ~DashboardView() override;

    // The phase whose content is shown.
    ScanState::Kind shownPhase() const { return shownPhase_; }
    // The content shown now.
    QWidget* content() const;
    QLabel* subtitleLabel() const { return subtitle_; }
    QLabel* lastActivityLabel() const { return lastActivity_; }
    Design::StatusChip* statusChip() const { return chip_; }
    QString statusSymbol() const { return chipSymbol_; }

    // The legend segment under the pointer; the disk bar highlights it.
    const std::optional<QString>& hoveredSegment() const { return hoveredSegment_; }
    void setHoveredSegment(std::optional<QString> id);

    // The selected items of the results, kept for the confirmation, which
    // opens when there are any.
    void prepareCleanupConfirmation();
    const QList<CleanableItem>& pendingCleanItems() const { return pendingCleanItems_; }
    bool isConfirmationShown() const { return showConfirmation_; }

    // Writes the last-activity line for the clock's time.
    void refreshLastActivity();

    AppState& state() const { return state_; }
    void navigate(const AppSection& section) const;

private:
    void refresh();
    void refreshHeader();
    void showPhase(ScanState::Kind phase, bool animated);
    void leave(QWidget& old);
    void answerConfirmation(bool confirmed);

    AppState& state_;
    DetailPages::Navigate onNavigate_;
    Options options_;
    std::optional<QString> hoveredSegment_;
    QList<CleanableItem> pendingCleanItems_;
    bool showConfirmation_ = false;

    QVBoxLayout* column_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* lastActivity_ = nullptr;
    Design::StatusChip* chip_ = nullptr;
    QVBoxLayout* chipColumn_ = nullptr;
    QString chipSymbol_;
    ScanState::Kind shownPhase_ = ScanState::Kind::idle;
    QPointer<Dashboard::PhaseContent> content_;
    StateWatch* watch_ = nullptr;
};
