#pragma once

#include "models/SimilarPhotos.h"
#include "services/SimilarPhotoFinder/SimilarPhotoFinder.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Workspace;

// The state behind the Similar Photos page: the chosen folder, one scan at a
// time through the page's finder, and the phase, result and progress the
// page shows. Lives on the GUI thread. Every scan carries a fresh
// identifier; its reports and its outcome are applied only while it is
// still the latest scan, so a restarted or stopped scan never lands.
class SimilarPhotosViewModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, scanning, loaded, cancelled, failed };

    // Asks the user for one folder without blocking and calls `chosen` with
    // it when the user confirms; never when the user dismisses the question.
    using FolderPicker = std::function<void(std::function<void(const QString&)> chosen)>;
    using Outcome = SimilarPhotoFinder::Outcome;
    // Compares the photos below a folder; the progress handler may be called
    // on any thread and must return at once.
    using Scan = std::function<QFuture<Outcome>(const QString& folder, SimilarPhotoFinder::ProgressHandler progress)>;

    struct Options {
        // The finder's own scan when empty.
        Scan scan;
        // The page's folder dialog; chooseFolder does nothing when empty.
        FolderPicker folderPicker;
        // Where reveal goes; Workspace::standard() when null.
        Workspace* workspace = nullptr;
    };

    // Keeps `finder` for every scan of its life.
    explicit SimilarPhotosViewModel(std::unique_ptr<SimilarPhotoFinder> finder, QObject* parent = nullptr);
    SimilarPhotosViewModel(std::unique_ptr<SimilarPhotoFinder> finder, Options options, QObject* parent = nullptr);
    // A running scan is stopped at its next check point: the finder goes
    // with this object and waits for its work.
    ~SimilarPhotosViewModel() override;

    Phase phase() const { return phase_; }
    // The failure text while the phase is `failed`, as the finder words it.
    const QString& failureText() const { return failureText_; }
    // The folder of the latest scan; once set never cleared.
    const std::optional<QString>& folder() const { return folder_; }
    // Present only after the latest scan ended well.
    const std::optional<SimilarPhotoScanResult>& result() const { return result_; }
    // The latest report of the running scan; absent in every other phase.
    const std::optional<SimilarPhotoScanProgress>& progress() const { return progress_; }
    const SimilarPhotoFinder& finder() const { return *finder_; }

    // Asks for a folder; a confirmed folder is scanned in standardized form.
    void chooseFolder();
    // Scans `folder` as the latest scan; any earlier scan is cancelled
    // without waiting and its outcome dropped.
    void startScan(const QString& folder);
    // Stops the running scan at once; nothing while no scan runs.
    void cancel();
    // Shows the file or folder in the file manager.
    void reveal(const QString& path);

Q_SIGNALS:
    // Any of the fields above changed.
    void changed();

private:
    void stopTask();
    void applyProgress(const QUuid& id, const SimilarPhotoScanProgress& report);
    void finished(const QUuid& id, std::optional<Outcome> outcome);

    std::unique_ptr<SimilarPhotoFinder> finder_;
    Options options_;
    Workspace& workspace_;
    Phase phase_ = Phase::idle;
    QString failureText_;
    std::optional<QString> folder_;
    std::optional<SimilarPhotoScanResult> result_;
    std::optional<SimilarPhotoScanProgress> progress_;
    QFuture<Outcome> scanTask_;
    bool taskCancelled_ = false;
    QUuid scanID_ = QUuid::createUuid();
};
