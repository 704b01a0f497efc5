/*
 * Defines two gallery pages that show the main window on fixture scan results, one as it opens and
 * one moved to the user cache category. Each page builds its own sheet, whose name also picks the
 * state folder, so the two do not share one.
 */
#include "support/TestEnvironment.h"
#include "views/Components/AdvisorFixture.h"
#include "views/MainWindow.h"
#include "views/Sidebar.h"
#include "views/gallery/Gallery.h"
#include "views/shell/ShellTestSupport.h"

#include <QVBoxLayout>

namespace {

// The main window on a state object of its own, which it outlives by
// nothing: the window goes first.
class MainWindowSheet : public QWidget {
public:
    explicit MainWindowSheet(const QString& name)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/gallery-") + name,
                                                // Scanned a few minutes before the picture.
                                                [] { return QDateTime::currentDateTimeUtc().addSecs(-240); }))
    {
        bundle_->scanWith(fixtureJunk(Home::path()));
        bundle_->withoutFullDiskAccess();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        window_ = new MainWindow(*bundle_->state, {.permission = &bundle_->coordinator, .advisor = &advisor_.advisor()},
                                 this);
        layout->addWidget(window_);
    }
    // The explicit delete is needed: members are destroyed before QWidget deletes its children, so
    // the window would otherwise outlive the state and advisor it was given. Deleting it also
    // detaches it from this parent, so it is not deleted twice.
    ~MainWindowSheet() override { delete window_; }

    MainWindow& window() { return *window_; }

private:
    std::unique_ptr<StateBundle> bundle_;
    AdvisorFixture advisor_;
    MainWindow* window_;
};

SORVANE_GALLERY_PAGE(QStringLiteral("main-window-overview"), [] {
    return std::make_unique<MainWindowSheet>(QStringLiteral("overview"));
});

SORVANE_GALLERY_PAGE(QStringLiteral("main-window-category"), [] {
    auto sheet = std::make_unique<MainWindowSheet>(QStringLiteral("category"));
    sheet->window().navigate(AppSection::cleaning(CleaningCategory::userCache));
    return sheet;
});

}  // namespace
