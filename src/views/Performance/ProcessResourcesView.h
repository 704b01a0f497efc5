#pragma once

#include "models/Performance.h"
#include "services/ProcessResourceMonitor/ProcessResourceMonitor.h"
#include "views/design/ListRow.h"

#include <QAbstractListModel>
#include <QHash>
#include <QLocale>
#include <QPixmap>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLineEdit;
class QListView;
class QPushButton;

namespace Design {
class ToneLabel;
}  // namespace Design

// What the process list shows, free of widgets.
namespace ProcessListPresenter {

inline constexpr int topCount = 8;

// The rows on screen: all of `filtered` when asked for, while searching, or
// when there are at most 8; otherwise the first 8.
QList<ProcessResourceConsumer> displayed(const QList<ProcessResourceConsumer>& filtered, bool showAll,
                                         const QString& search);
// Whether the "Show all" / "Show top 8" button is there.
bool offersShowAll(qsizetype filteredCount, const QString& search);

enum class Status { none, unavailable, measuring, noMatch };
Status status(bool isActive, bool samplingFailed, bool consumersEmpty, bool isWarmingUp, bool displayedEmpty);
// The notes under the list, in order.
QStringList notes(bool isActive, bool isWarmingUp, bool samplingFailed, int changedProcessCount,
                  int protectedProcessCount);

// "—", or the share with one fraction digit and "%", "+" when partial.
QString cpuText(const ProcessResourceConsumer& row, const QLocale& locale = QLocale());
// "1 process", "5 processes".
QString processCountText(int count);
// The memory style; above the signed range shown as its largest value.
QString memoryText(quint64 bytes);
// resident ÷ total, at most 1; 0 without a total.
double memoryFraction(quint64 resident, quint64 total);

}  // namespace ProcessListPresenter

// The displayed rows, reset when the rows change and updated in place when
// only their figures do.
class ProcessResourceListModel : public Design::ListRowModel<ProcessResourceConsumer> {
    Q_OBJECT
public:
    using ListRowModel::ListRowModel;

    void setRows(QList<ProcessResourceConsumer> rows);
    const QList<ProcessResourceConsumer>& rows() const { return rows_; }

private:
    QVariant rowData(const ProcessResourceConsumer& row, int role) const override;
};

// The "Apps and processes" list of the Performance page: a live table of
// rows grouped by application, ordered by CPU or memory, searchable, the top
// 8 unless asked for all. It owns its monitor, which samples only while the
// list is on screen and the page says it is active.
class ProcessResourcesView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The monitor; a standard one when null.
        std::unique_ptr<ProcessResourceMonitor> monitor;
        // The machine's memory in bytes; the system's when 0.
        quint64 physicalMemory = 0;
    };

    explicit ProcessResourcesView(bool isActive, QWidget* parent = nullptr);
    ProcessResourcesView(bool isActive, Options options, QWidget* parent = nullptr);

    void setActive(bool isActive);
    bool isActive() const { return isActive_; }

    ProcessResourceMonitor& monitor() const { return *monitor_; }
    ProcessResourceListModel& model() const { return *model_; }
    QListView* list() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* clearButton() const;
    QAbstractButton* sortButton(ProcessResourceSort sort) const;
    QPushButton* showAllButton() const { return showAllButton_; }
    // The status line's text; empty when none shows.
    QString statusText() const;
    bool showsPausedLabel() const;
    QStringList visibleNotes() const;
    // The picture of an application row's icon, made on first use.
    QPixmap iconOf(const ProcessResourceConsumer& row);

protected:
    // Showing and hiding by the program (not by the window system) start
    // and stop the sampling.
    bool event(QEvent* event) override;

private:
    void applyActivity();
    void refresh();

    std::unique_ptr<ProcessResourceMonitor> monitor_;
    quint64 physicalMemory_;
    bool isActive_;
    bool isVisible_ = false;
    ProcessResourceSort sort_ = ProcessResourceSort::cpu;
    bool showingAll_ = false;
    QHash<QString, QPixmap> pixmaps_;

    ProcessResourceListModel* model_;
    QListView* list_;
    QLineEdit* search_;
    QAbstractButton* clear_;
    QAbstractButton* cpuSort_;
    QAbstractButton* memorySort_;
    QWidget* paused_;
    QWidget* status_;
    Design::ToneLabel* statusLabel_;
    QWidget* spinner_;
    QWidget* warning_;
    QPushButton* showAllButton_;
    QList<Design::ToneLabel*> notes_;
};
