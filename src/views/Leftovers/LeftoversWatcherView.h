#pragma once

#include "models/LeftoverAlert.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

class AppState;
class Confirmer;
class LeftoverAlertCard;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace Design {
class EmptyStateView;
}  // namespace Design

// The Leftovers page: the watcher's switch and what it does, then "Watcher is
// off", "Watching for removed apps…" or one card per leftover alert (newest
// first). The page keeps the ticked files of all cards; everything else is
// the state object's. Only what the uninstaller would tick itself is ticked
// (`LeftoversSelection::preselectedPaths`): when shown, and later for each
// new alert; files of alerts that went leave, and the user's other choices
// stay. "Clean Selected" asks first, as the uninstaller does, and moves the
// card's files that were ticked at the press.
class LeftoversWatcherView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The question before a clean; Confirmer::standard() when null.
        Confirmer* confirmer = nullptr;
    };

    explicit LeftoversWatcherView(AppState& state, QWidget* parent = nullptr);
    LeftoversWatcherView(AppState& state, Options options, QWidget* parent = nullptr);

    const QSet<QString>& selection() const { return selection_; }
    void setSelected(const QString& path, bool selected);

    QAbstractButton* watcherSwitch() const { return switch_; }
    QStackedWidget* content() const { return content_; }
    Design::EmptyStateView* offState() const { return off_; }
    Design::EmptyStateView* watchingState() const { return watching_; }
    QScrollArea* alertList() const { return scroll_; }
    // The cards in the order shown.
    QList<LeftoverAlertCard*> cards() const;

private:
    void refresh();
    void syncCards();
    void requestClean(const LeftoverAlert& alert);

    AppState& state_;
    Confirmer& confirmer_;
    QSet<QString> selection_;
    QList<LeftoverAlert> shownAlerts_;
    QHash<QUuid, LeftoverAlertCard*> cards_;
    QAbstractButton* switch_;
    QStackedWidget* content_;
    Design::EmptyStateView* off_;
    Design::EmptyStateView* watching_;
    QScrollArea* scroll_;
    QVBoxLayout* cardsLayout_;
};
