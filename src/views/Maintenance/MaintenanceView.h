#pragma once

#include "models/MaintenanceTask.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class AppState;
class Confirmer;
class MaintenanceTaskRow;
class QScrollArea;
class QStackedWidget;

// The Maintenance Scripts page: the header card, then a spinner until the
// state object has the catalog, then the tasks grouped by category. Run starts
// a task at once, or after a confirmation when it needs administrator rights
// or interrupts part of the system. Runs and results live in the state
// object; the page keeps only the task awaiting confirmation. Each time it is
// shown with an empty catalog it asks for one.
class MaintenanceView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Asks before a task with a flag runs; Confirmer::standard() when null.
        Confirmer* confirmer = nullptr;
    };

    explicit MaintenanceView(AppState& state, QWidget* parent = nullptr);
    MaintenanceView(AppState& state, Options options, QWidget* parent = nullptr);
    ~MaintenanceView() override;

    // What a row's Run does: nothing while the task runs, the run at once for
    // a task without flags, else the confirmation.
    void requestRun(const MaintenanceTask& task);

    const std::optional<MaintenanceTask>& pendingTask() const { return pendingTask_; }
    QStackedWidget* content() const { return content_; }
    QWidget* loadingView() const { return loading_; }
    QScrollArea* taskList() const { return list_; }
    // The row of a task id, or null.
    MaintenanceTaskRow* row(const QString& id) const { return rows_.value(id); }
    // The section headers' texts, top to bottom.
    QStringList sectionTitles() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeaderCard();
    void refresh();
    void rebuildList();

    AppState& state_;
    Confirmer& confirmer_;
    QStackedWidget* content_;
    QWidget* loading_;
    QScrollArea* list_;
    QWidget* listContent_ = nullptr;
    QList<MaintenanceTask> builtTasks_;
    QHash<QString, MaintenanceTaskRow*> rows_;
    std::optional<MaintenanceTask> pendingTask_;
};
