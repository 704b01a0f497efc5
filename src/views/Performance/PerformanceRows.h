#pragma once

#include "models/Performance.h"
#include "views/design/Tokens.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace Design {
class CapsuleBar;
class ElidingLabel;
class ToneLabel;
}  // namespace Design

// The Performance page's texts and choices, free of widgets.
namespace PerformancePresenter {

// A meter's fill: 0…1, not-a-number as 0.
double meterFill(double value);
// "42%": the share × 100 rounded, halves away from zero.
QString cpuDetail(double cpuUsage);
// "6.2 GB of 16 GB", in megabytes or gigabytes only (units of 1024).
QString memoryDetail(qint64 used, qint64 total);
// "Time Machine · May 1, 2024 10:15 AM"-style date of a snapshot row.
QString snapshotDate(const QDateTime& date, const QLocale& locale = QLocale());
QString startupSymbol(PerformanceStartupDomain domain);
QString snapshotSymbol(PerformanceSnapshot::Kind kind);
Design::AdaptiveColor snapshotTint(PerformanceSnapshot::Kind kind);
// "%lld found".
QString foundText(qsizetype count);
// "Some information could not be read (N)".
QString issuesTitle(qsizetype count);

// The System Settings panes and Activity Monitor; none opens here.
inline constexpr const char* loginItemsSettings = "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
inline constexpr const char* timeMachineSettings = "x-apple.systempreferences:com.apple.TimeMachine-Settings.extension";
inline constexpr const char* activityMonitor = "/System/Applications/Utilities/Activity Monitor.app";

}  // namespace PerformancePresenter

// One labelled gauge of the live-resources card.
class ResourceMeter : public QWidget {
    Q_OBJECT
public:
    ResourceMeter(const QString& title, Design::AdaptiveColor tint, QWidget* parent = nullptr);
    void setReading(double value, const QString& detail);
    QString detail() const;
    double fill() const;

private:
    QLabel* detail_;
    Design::CapsuleBar* bar_;
};

// One launchd job: tile, label with its chips, program and property list,
// and the reveal button.
class StartupItemRow : public QWidget {
    Q_OBJECT
public:
    StartupItemRow(const PerformanceStartupItem& item, std::function<void()> onReveal, QWidget* parent = nullptr);
    // The chips' texts, in order.
    QStringList chips() const;
    QString programText() const;
    QAbstractButton* revealButton() const { return reveal_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovering(bool hovering);

    QStringList chips_;
    Design::ElidingLabel* program_;
    QAbstractButton* reveal_;
    bool hovering_ = false;
};

// One local snapshot: tile, kind and date, identifier, "Size unavailable"
// and, for a removable snapshot, the Delete button.
class SnapshotRow : public QWidget {
    Q_OBJECT
public:
    SnapshotRow(const PerformanceSnapshot& snapshot, bool isDeleting, bool deletionInProgress,
                std::function<void()> onDelete, QWidget* parent = nullptr);
    // Null for a snapshot that may not be removed.
    QAbstractButton* deleteButton() const { return delete_; }
    QString headline() const;

private:
    QAbstractButton* delete_ = nullptr;
    QString headline_;
};

// A card's empty state: a green symbol, a title and a detail.
class EmptyInspectionRow : public QWidget {
    Q_OBJECT
public:
    EmptyInspectionRow(const QString& systemImage, const QString& title, const QString& detail,
                       QWidget* parent = nullptr);
};
