/*
 * Checks how the photo model moves between idle, scanning, loaded, failed and cancelled, mostly
 * with scans the test answers by hand. startScan() or a chosen folder adds an entry to the scan
 * list; the test then sends progress or an outcome through that entry, and runPostedWork()
 * delivers it to the model. Much of the file is about timing: what happens to answers that arrive
 * after a restart, a stop or the end of a scan. A second fixture at the end runs the finder on
 * folders on disk.
 */
#include "viewmodels/SimilarPhotos/SimilarPhotosTestSupport.h"

#include "support/FakeWorkspace.h"
#include "support/Fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Phase = SimilarPhotosViewModel::Phase;
using Progress = SimilarPhotoScanProgress;

const QString photos = QStringLiteral("/data/photos");

// The visited count is one above the analysed one, 4 against 3 by default, so the two cannot be
// mixed up unnoticed when results are compared.
SimilarPhotoScanResult resultFor(const QString& folder, qint64 analysed = 3)
{
    SimilarPhotoScanResult result;
    result.folder = folder;
    result.photosAnalyzed = analysed;
    result.candidatesFound = analysed;
    result.entriesVisited = analysed + 1;
    return result;
}

// The last count is half of `entries`, rounded down: 40 gives 20 and 9 gives 4.
Progress report(Progress::Phase phase, qint64 entries, std::optional<QString> current)
{
    return Progress{phase, entries, entries, entries / 2, std::move(current)};
}

// The model with scans answered by the test and a folder dialog that answers
// `pick` (dismissed while `pick` is empty).
class SimilarPhotosViewModelTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        model = makeModel(scans.scan());
    }

    std::unique_ptr<SimilarPhotosViewModel> makeModel(SimilarPhotosViewModel::Scan scan)
    {
        SimilarPhotosViewModel::Options options;
        options.scan = std::move(scan);
        options.workspace = &workspace;
        // `pick` is read when the dialog opens, not when the model is built, so a test can set it
        // after SetUp(). Openings are counted even when the dialog is dismissed.
        options.folderPicker = [this](std::function<void(const QString&)> chosen) {
            ++pickerOpened;
            if (!pick.isEmpty())
                chosen(pick);
        };
        return std::make_unique<SimilarPhotosViewModel>(std::make_unique<SimilarPhotoFinder>(), std::move(options));
    }

    // Scans `photos` through `with` and lands it in `phase` (loaded, failed or cancelled).
    void endIn(ManualPhotoScans& with, Phase phase)
    {
        model->startScan(photos);
        // The model must have been built from `with`, and startScan() must have added its call
        // before returning. With an empty list the subtraction would wrap around.
        const size_t call = with.calls.size() - 1;
        if (phase == Phase::loaded)
            with.finish(call, resultFor(photos));
        else if (phase == Phase::failed)
            with.finish(call, SimilarPhotoFinderError{photos});
        else
            model->cancel();
        runPostedWork();
        // A failed ASSERT here leaves only this helper. Callers that must not go on wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(model->phase(), phase);
    }

    ManualPhotoScans scans;
    FakeWorkspace workspace;
    // Declared after `scans` and `workspace`, so it is destroyed before them. The model was given
    // a pointer to the workspace.
    std::unique_ptr<SimilarPhotosViewModel> model;
    QString pick;
    int pickerOpened = 0;
};

TEST_F(SimilarPhotosViewModelTest, StartsIdleWithNothingChosen)
{
    EXPECT_EQ(model->phase(), Phase::idle);
    EXPECT_FALSE(model->folder());
    EXPECT_FALSE(model->result());
    EXPECT_FALSE(model->progress());
    EXPECT_TRUE(scans.calls.empty());
}

TEST_F(SimilarPhotosViewModelTest, ADismissedDialogChangesNothing)
{
    endIn(scans, Phase::loaded);
    // Attached after the first scan has landed, so it counts only the signals that the dismissed
    // dialog would cause.
    QSignalSpy changes(model.get(), &SimilarPhotosViewModel::changed);
    model->chooseFolder();
    EXPECT_EQ(pickerOpened, 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(scans.calls.size(), 1u);
    EXPECT_EQ(model->phase(), Phase::loaded);
    EXPECT_EQ(model->folder(), photos);
    EXPECT_TRUE(model->result());
}

TEST_F(SimilarPhotosViewModelTest, AChosenFolderIsScannedStandardizedAndShownAsDiscovering)
{
    // Standardizing drops the ".", cancels "albums" against ".." and removes the closing slash,
    // which leaves /data/photos. Both the scan and the model get that form.
    pick = QStringLiteral("/data/./albums/../photos/");
    model->chooseFolder();
    ASSERT_EQ(scans.calls.size(), 1u);
    EXPECT_EQ(scans.calls[0]->folder, photos);
    EXPECT_EQ(model->folder(), photos);
    EXPECT_EQ(model->phase(), Phase::scanning);
    EXPECT_FALSE(model->result());
    // No report has been sent yet: the model itself supplies this first progress, with zero counts
    // and the chosen folder as the current item.
    EXPECT_EQ(model->progress(), (Progress{Progress::Phase::discovering, 0, 0, 0, photos}));

    const Progress analysing = report(Progress::Phase::analyzing, 40, photos + QStringLiteral("/a.jpg"));
    scans.calls[0]->progress(analysing);
    runPostedWork();
    EXPECT_EQ(model->progress(), analysing);

    scans.finish(0, resultFor(photos));
    runPostedWork();
    EXPECT_EQ(model->phase(), Phase::loaded);
    EXPECT_EQ(model->result(), resultFor(photos));
    EXPECT_FALSE(model->progress());
}

TEST_F(SimilarPhotosViewModelTest, TheComparingReportWithoutAFileIsApplied)
{
    model->startScan(photos);
    // The missing file must not be taken for an empty report. The whole value replaces the
    // progress, including the absent name.
    const Progress comparing = report(Progress::Phase::comparing, 12, std::nullopt);
    scans.calls[0]->progress(comparing);
    runPostedWork();
    EXPECT_EQ(model->progress(), comparing);
}

TEST_F(SimilarPhotosViewModelTest, ARestartDropsEverythingTheOldScanSendsLater)
{
    // A result or failure "on its way" finished before the restart and has
    // not reached the GUI thread yet.
    enum class Late { resultOnItsWay, failureOnItsWay, report, cancellation };
    for (Late late : {Late::resultOnItsWay, Late::failureOnItsWay, Late::report, Late::cancellation}) {
        SCOPED_TRACE(int(late));
        // Each round has its own calls, so index 0 is the old scan and index 1 the new one.
        ManualPhotoScans own;
        model = makeModel(own.scan());
        model->startScan(QStringLiteral("/old"));
        // These two outcomes have to be finished before the restart below. That leaves their
        // delivery waiting while the model has already moved on.
        if (late == Late::resultOnItsWay)
            own.finishElsewhere(0, resultFor(QStringLiteral("/old")));
        if (late == Late::failureOnItsWay)
            own.finishElsewhere(0, SimilarPhotoFinderError{QStringLiteral("/old")});
        model->startScan(photos);
        ASSERT_EQ(own.calls.size(), 2u);
        if (late == Late::report) {
            EXPECT_TRUE(own.calls[0]->promise.isCanceled()) << "the old scan is stopped";
            own.calls[0]->progress(report(Progress::Phase::analyzing, 9, QStringLiteral("/old/x.png")));
        }
        if (late == Late::cancellation)
            own.finishCancelled(0);
        runPostedWork();
        EXPECT_EQ(model->phase(), Phase::scanning);
        EXPECT_EQ(model->folder(), photos);
        EXPECT_FALSE(model->result());
        EXPECT_TRUE(model->failureText().isEmpty());
        // Still the new scan's first progress: neither the old count of 9 nor the old file name
        // came through.
        EXPECT_EQ(model->progress(), (Progress{Progress::Phase::discovering, 0, 0, 0, photos}));
        // The fixture keeps the model beyond this round while `own` ends with it, so the model has
        // to go first.
        model.reset();
    }
}

TEST_F(SimilarPhotosViewModelTest, CancelStopsAtOnceAndNothingLandsAfterIt)
{
    enum class Then { result, cancellation, resultAlreadyOnItsWay };
    for (Then then : {Then::result, Then::cancellation, Then::resultAlreadyOnItsWay}) {
        SCOPED_TRACE(int(then));
        ManualPhotoScans own;
        model = makeModel(own.scan());
        model->startScan(photos);
        if (then == Then::resultAlreadyOnItsWay)
            own.finishElsewhere(0, resultFor(photos));  // finished, not yet delivered
        model->cancel();
        // Checked before any posted work runs, so the stop shows without waiting for the scan to
        // answer.
        EXPECT_EQ(model->phase(), Phase::cancelled);
        EXPECT_FALSE(model->progress());
        // A scan that finished before the stop is no longer there to cancel, so its promise stays
        // uncancelled. Its waiting result must be dropped by the model instead.
        EXPECT_EQ(own.calls[0]->promise.isCanceled(), then != Then::resultAlreadyOnItsWay);
        if (then == Then::result) {
            // Plays a scan that does not notice the stop and answers as if nothing had happened.
            own.calls[0]->promise.addResult(resultFor(photos));
            own.calls[0]->promise.finish();
        } else if (then == Then::cancellation) {
            own.finishCancelled(0);
        }
        // Sent in each round, also after the promise has finished, because the progress handler is
        // separate from the promise and can still be called.
        own.calls[0]->progress(report(Progress::Phase::analyzing, 3, photos + QStringLiteral("/a.png")));
        runPostedWork();
        EXPECT_EQ(model->phase(), Phase::cancelled);
        EXPECT_FALSE(model->result());
        EXPECT_FALSE(model->progress());
        EXPECT_EQ(model->folder(), photos);
        model.reset();
    }
}

TEST_F(SimilarPhotosViewModelTest, CancelOutsideAScanChangesNothing)
{
    for (Phase phase : {Phase::idle, Phase::loaded, Phase::failed, Phase::cancelled}) {
        SCOPED_TRACE(int(phase));
        ManualPhotoScans own;
        model = makeModel(own.scan());
        // Idle is how a new model starts, so that round needs no scan first.
        if (phase != Phase::idle) {
            ASSERT_NO_FATAL_FAILURE(endIn(own, phase));
        }
        // Copies from before the stop. They make one set of checks fit all four phases, whether or
        // not there is a result or a failure text.
        const auto result = model->result();
        const QString failure = model->failureText();
        QSignalSpy changes(model.get(), &SimilarPhotosViewModel::changed);
        model->cancel();
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(model->phase(), phase);
        EXPECT_EQ(model->result(), result);
        EXPECT_EQ(model->failureText(), failure);
        model.reset();
    }
}

TEST_F(SimilarPhotosViewModelTest, AReportAfterTheScanEndedIsDropped)
{
    for (Phase phase : {Phase::loaded, Phase::failed, Phase::cancelled}) {
        SCOPED_TRACE(int(phase));
        ManualPhotoScans own;
        model = makeModel(own.scan());
        ASSERT_NO_FATAL_FAILURE(endIn(own, phase));
        // The handler of a finished scan still works from the test's side, so it is the model that
        // has to ignore the report.
        own.calls[0]->progress(report(Progress::Phase::comparing, 8, std::nullopt));
        runPostedWork();
        EXPECT_EQ(model->phase(), phase);
        EXPECT_FALSE(model->progress());
        model.reset();
    }
}

TEST_F(SimilarPhotosViewModelTest, AnErrorAfterAStopStillShowsAsAFailure)
{
    // The finder had already failed when the user pressed Stop.
    model->startScan(photos);
    // The order matters: the error is finished first and then waits for delivery, so cancel()
    // still finds a scanning model. Unlike a result in the same position, which is dropped, the
    // error replaces the cancelled phase once it is delivered.
    scans.finishElsewhere(0, SimilarPhotoFinderError{photos});
    model->cancel();
    EXPECT_EQ(model->phase(), Phase::cancelled);
    runPostedWork();
    EXPECT_EQ(model->phase(), Phase::failed);
    EXPECT_EQ(model->failureText(), QStringLiteral("The selected folder cannot be scanned: /data/photos"));
}

TEST_F(SimilarPhotosViewModelTest, RevealGoesToTheFileManagerWithThatPathOnly)
{
    model->reveal(photos + QStringLiteral("/a.jpg"));
    EXPECT_EQ(workspace.revealed, QStringList{photos + QStringLiteral("/a.jpg")});
}

// With the finder itself.
class SimilarPhotosViewModelFinderTest : public FixtureTest {
protected:
    FakeWorkspace workspace;
    // The workspace stands above this member because its address is used here. No test scan is
    // passed, so scans go to the finder.
    SimilarPhotosViewModel model{std::make_unique<SimilarPhotoFinder>(),
                                 SimilarPhotosViewModel::Options{{}, {}, &workspace}};

    bool settles()
    {
        // Relies on startScan() entering the scanning phase before it returns, or the wait would
        // end at once. It gives false if the scan is still running after 60 seconds.
        return QTest::qWaitFor([&] { return model.phase() != Phase::scanning; }, 60000);
    }
};

TEST_F(SimilarPhotosViewModelFinderTest, ALinkToAFolderFailsAndKeepsTheFolder)
{
    Fixture::makeDir(scratch() + QStringLiteral("/real"));
    // The link leads to an existing folder, so the failure comes from the link itself and not from
    // a missing target.
    Fixture::makeLink(scratch() + QStringLiteral("/real"), scratch() + QStringLiteral("/link"));
    const QString link = scratch() + QStringLiteral("/link");
    model.startScan(link);
    ASSERT_TRUE(settles());
    EXPECT_EQ(model.phase(), Phase::failed);
    EXPECT_EQ(model.failureText(), QStringLiteral("The selected folder cannot be scanned: ") + link);
    // The model keeps the path of the link and does not swap in the folder behind it.
    EXPECT_EQ(model.folder(), link);
    EXPECT_FALSE(model.result());
    EXPECT_FALSE(model.progress());
}

TEST_F(SimilarPhotosViewModelFinderTest, AFolderWithoutLikePhotosLoadsWithNoGroups)
{
    const QString folder = scratch() + QStringLiteral("/plain");
    // The same picture turned upside down: the same colours, unlike shapes.
    Fixture::makeDir(folder);
    // Variant 1 puts a white 60 by 40 block at x 60, y 0. Turned by half a circle it lies at x
    // 120, y 120, and the colour ramp runs the other way. PNG keeps the pixels exact.
    ASSERT_TRUE(testPicture(240, 160, 1).save(folder + QStringLiteral("/upright.png")));
    ASSERT_TRUE(testPicture(240, 160, 1).mirrored(true, true).save(folder + QStringLiteral("/turned.png")));
    model.startScan(folder);
    ASSERT_TRUE(settles());
    ASSERT_EQ(model.phase(), Phase::loaded);
    ASSERT_TRUE(model.result());
    // Shows that both files were read, so the empty group list means they were compared and found
    // unlike.
    EXPECT_EQ(model.result()->photosAnalyzed, 2);
    EXPECT_TRUE(model.result()->groups.isEmpty());
}

}  // namespace
