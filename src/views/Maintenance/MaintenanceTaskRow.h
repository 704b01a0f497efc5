#pragma once

#include "models/MaintenanceTask.h"
#include "views/design/Tokens.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace Design {
class ActivitySpinner;
class ToneLabel;
}  // namespace Design

// A capsule of a symbol and a short text in a tint, on the tint at 12 %.
class MaintenanceBadge : public QWidget {
    Q_OBJECT
public:
    MaintenanceBadge(QString text, QString symbol, Design::AdaptiveColor tint, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString symbol_;
    Design::AdaptiveColor tint_;
};

// One task of the Maintenance Scripts page: its tile, name, badges and
// detail, the result of its last run, and Run or a spinner while it runs.
class MaintenanceTaskRow : public QWidget {
    Q_OBJECT
public:
    MaintenanceTaskRow(const MaintenanceTask& task, std::function<void()> onRun, QWidget* parent = nullptr);

    const MaintenanceTask& task() const { return task_; }
    // Shows the spinner while running, else Run, and the result when there is one.
    void setState(bool isRunning, const std::optional<MaintenanceResult>& result);

    QPushButton* runButton() const { return run_; }
    Design::ActivitySpinner* spinner() const { return spinner_; }
    // The result badge's label ("Completed" / "Failed") and its output; hidden
    // without a result (the output also when it is empty).
    QLabel* resultLabel() const;
    QLabel* outputLabel() const;
    QWidget* resultBadge() const { return resultBox_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void hover(bool on);

    MaintenanceTask task_;
    QWidget* resultBox_;
    QHBoxLayout* resultLine_;
    QWidget* resultIcon_ = nullptr;
    Design::ToneLabel* resultText_;
    Design::ToneLabel* output_;
    QPushButton* run_;
    QWidget* spinnerFrame_;
    Design::ActivitySpinner* spinner_;
    std::optional<MaintenanceResult> shown_;
    bool hasShown_ = false;
    double hoverAmount_ = 0;
    QVariantAnimation hoverAnimation_;
};
