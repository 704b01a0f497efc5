#pragma once

#include "models/DeviceBackup.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class PathLabel;
class QPushButton;

// The texts of the device-backup section, free of widgets.
namespace DeviceBackupPresenter {

// "Move 2 backups to the Trash?", "Move 1 backup to the Trash?"
QString confirmationTitle(qsizetype count);
// "2 backups moved to the Trash", "1 backup moved …"
QString reportTitle(qsizetype count);
// "2 backup locations could not be included", "1 backup location …"
QString issuesTitle(qsizetype count);
// "N selected"
QString selectedText(qsizetype count);
// The line under an empty scan: it tells whether issues hide backups.
QString emptyText(bool hasIssues);
// "Modified <abbreviated date>, <short time>"
QString modifiedText(const QDateTime& date);
// The progress row's text while a removal or a scan runs.
QString progressText(bool removing);

inline constexpr const char* scanStoppedNotice = "Backup scan stopped. Scan again before selecting backups.";
inline constexpr const char* waitNotice = "Backup removal is available after the current scan or cleanup finishes.";
inline constexpr const char* storageChangedNotice = "Backups changed. Measure storage again for current sizes.";
inline constexpr const char* finishingLine = "Finishing backup removal. New scans are available when it stops.";

}  // namespace DeviceBackupPresenter

// The question before backups move to the Trash: a window-modal sheet, 560
// wide, listing each backup's path and size. Return moves, Escape cancels.
class DeviceBackupConfirmation : public QDialog {
    Q_OBJECT
public:
    DeviceBackupConfirmation(const QList<DeviceBackup>& backups, bool canRemove, std::function<void()> confirm,
                             QWidget* parent);

    QPushButton* moveButton() const { return move_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QPushButton* move_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// What a removal did: the count moved, the note that the Trash still holds
// the space, every error line and the moved paths (folded).
class DeviceBackupRemovalReport : public QWidget {
    Q_OBJECT
public:
    DeviceBackupRemovalReport(const DeviceBackupRemovalResult& result, std::function<void()> dismiss,
                              QWidget* parent = nullptr);
};

// A folded group: a toggle with `title` that shows or hides `content`.
QWidget* makeDisclosure(const QString& title, QWidget* content, QWidget* parent);
// A line of outside text (an issue, an error) in the secondary tone,
// selectable, wrapped at the width it is given.
QWidget* makePlainLine(const QString& text, double points, QWidget* parent);
// A path in the secondary tone, shortened in its middle where it does not fit.
PathLabel* makePathLine(const QString& path, double points, QWidget* parent);
