#pragma once

#include "models/StorageScan.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class StorageExplorer;

// The state behind the Space Explorer page: the drill-down path of folders
// the user opened, one scan at a time through the page's own explorer, and
// the phase, result and progress the page shows. Lives on the GUI thread;
// every report and outcome of a scan that is no longer the latest is
// dropped.
class SpaceExplorerViewModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, scanning, loaded, cancelled, failed };

    // Asks the user for one folder without blocking and calls `chosen` with
    // it when the user confirms; never when the user dismisses the question.
    using FolderPicker = std::function<void(std::function<void(const QString&)> chosen)>;

    using Outcome = std::variant<StorageScanResult, StorageExplorerError>;
    using ProgressHandler = std::function<void(const StorageScanProgress&)>;
    // Measures a folder; the progress handler may be called on any thread.
    using Scan = std::function<QFuture<Outcome>(const QString& folder, ProgressHandler progress)>;

    struct Options {
        // The page's own StorageExplorer when empty.
        Scan scan;
        // The page's folder dialog; chooseFolder does nothing when empty.
        FolderPicker folderPicker;
    };

    explicit SpaceExplorerViewModel(QObject* parent = nullptr);
    SpaceExplorerViewModel(Options options, QObject* parent = nullptr);
    ~SpaceExplorerViewModel() override;

    Phase phase() const { return phase_; }
    // The failure text while the phase is `failed`.
    QString failureText() const { return failureText_; }
    const std::optional<StorageScanResult>& result() const { return result_; }
    const std::optional<StorageScanProgress>& progress() const { return progress_; }
    // The chosen folder first, then each folder opened below it.
    const QStringList& path() const { return path_; }
    std::optional<QString> currentPath() const;
    bool canGoBack() const;

    void chooseFolder();
    // Measures `folder` and makes it the latest scan; `path` is left alone.
    void startScan(const QString& folder);
    void goBack();
    void cancel();
    // Opens a folder entry of the result: appends its standardized path and
    // measures it. Files, packages and anything while a scan runs are left.
    void open(const StorageEntry& entry);
    // Measures the folder on show again, at the same depth.
    void rescan();

Q_SIGNALS:
    // Any of the fields above changed.
    void changed();

private:
    void chosen(const QString& folder);
    void stopTask();

    Options options_;
    std::unique_ptr<StorageExplorer> explorer_;
    Phase phase_ = Phase::idle;
    QString failureText_;
    std::optional<StorageScanResult> result_;
    std::optional<StorageScanProgress> progress_;
    QStringList path_;
    QFuture<Outcome> scanTask_;
    quint64 scanID_ = 0;
};
