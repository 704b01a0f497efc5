#pragma once

#include "views/Dashboard/DashboardWidgets.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class DashboardView;
class QLabel;
class QVBoxLayout;

namespace Design {
class CardSurface;
}  // namespace Design

// The five contents of the Overview, one per scan phase. Each is built for
// its phase and brought up to date by refresh() while the phase lasts.
namespace Dashboard {

class PhaseContent : public QWidget {
    Q_OBJECT
public:
    virtual void refresh() = 0;

protected:
    PhaseContent(DashboardView& page, QWidget* parent) : QWidget(parent), page_(page) {}

    // The page that shows the content: its state object and its actions.
    DashboardView& page_;
};

// Disk card, scan card and the two columns of tool shortcuts.
class IdleContent : public PhaseContent {
    Q_OBJECT
public:
    explicit IdleContent(DashboardView& page, QWidget* parent = nullptr);
    void refresh() override;
    // The page's hovered segment changed.
    void followHover(const std::optional<QString>& hovered);

    QLabel* freeLabel() const { return free_; }
    QLabel* usedPercentLabel() const { return usedPercent_; }
    QLabel* purgeableNote() const { return purgeableNote_; }
    Design::StackedMeter* meter() const { return meter_; }
    const QList<LegendEntry*>& legend() const { return legend_; }
    QList<ToolCard*> toolCards() const;

private:
    void rebuildDisk();

    QVBoxLayout* diskBody_ = nullptr;
    QWidget* disk_ = nullptr;
    QLabel* free_ = nullptr;
    QLabel* usedPercent_ = nullptr;
    QLabel* purgeableNote_ = nullptr;
    Design::StackedMeter* meter_ = nullptr;
    QList<LegendEntry*> legend_;
    std::optional<DiskInfo> shownDisk_;
};

// The rows of category results, largest first, in a card; `limit` rows at most.
QWidget* resultRows(DashboardView& page, const QList<CategoryResult>& results, std::optional<int> limit,
                    QWidget* parent);

// Percentage, bar, path, "Stop scan" and what was found so far.
class ScanningContent : public PhaseContent {
    Q_OBJECT
public:
    explicit ScanningContent(DashboardView& page, QWidget* parent = nullptr);
    void refresh() override;

    QLabel* categoryLabel() const { return category_; }
    QLabel* percentLabel() const { return percent_; }
    Design::CapsuleBar* bar() const { return bar_; }
    ScanPathTicker* ticker() const { return ticker_; }
    // The "Found so far" block, or null while nothing was found.
    QWidget* foundSoFar() const { return found_; }

private:
    QLabel* category_;
    QLabel* percent_;
    Design::CapsuleBar* bar_;
    ScanPathTicker* ticker_;
    QVBoxLayout* column_;
    QPointer<QWidget> found_;
};

// The summary with the selected size and the clean button, then the rows.
class ResultsContent : public PhaseContent {
    Q_OBJECT
public:
    explicit ResultsContent(DashboardView& page, QWidget* parent = nullptr);
    void refresh() override;

    QLabel* titleLabel() const { return title_; }
    QLabel* summaryLabel() const { return summary_; }
    Design::CountUpBytes* selectedBytes() const { return selected_; }
    QPushButton* cleanButton() const { return clean_; }
    QWidget* listBlock() const { return list_; }

private:
    QLabel* title_;
    QLabel* summary_;
    Design::CountUpBytes* selected_;
    QPushButton* clean_;
    QVBoxLayout* column_;
    QPointer<QWidget> list_;
};

// The running clean: percentage and bar, no stop.
class CleaningContent : public PhaseContent {
    Q_OBJECT
public:
    explicit CleaningContent(DashboardView& page, QWidget* parent = nullptr);
    void refresh() override;

    QLabel* percentLabel() const { return percent_; }
    Design::CapsuleBar* bar() const { return bar_; }

private:
    QLabel* percent_;
    Design::CapsuleBar* bar_;
};

// The outcome of the clean and "Done".
class CleanedContent : public PhaseContent {
    Q_OBJECT
public:
    explicit CleanedContent(DashboardView& page, QWidget* parent = nullptr);
    void refresh() override;

private:
    QPointer<Design::CardSurface> card_;
    QVBoxLayout* column_;
};

}  // namespace Dashboard
