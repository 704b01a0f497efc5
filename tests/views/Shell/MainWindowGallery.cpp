#include "support/LayoutOverride.h"
#include "support/TestEnvironment.h"
#include "views/Components/AdvisorFixture.h"
#include "views/Shell/MainWindow.h"
#include "views/Shell/Sidebar.h"
#include "views/gallery/Gallery.h"
#include "views/Shell/ShellTestSupport.h"

#include <QVBoxLayout>

namespace {

// The main window on a state object of its own, which it outlives by
// nothing: the window goes first.
class MainWindowSheet : public QWidget {
public:
    // Without a layout: the macOS layout without access. With one: access as
    // that layout's manager answers it.
    explicit MainWindowSheet(const QString& name, std::optional<PlatformLayout::Kind> places = std::nullopt)
        : layout_(places ? std::make_unique<LayoutOverride>(*places) : nullptr),
          bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/gallery-") + name,
                                                // Scanned a few minutes before the picture.
                                                [] { return QDateTime::currentDateTimeUtc().addSecs(-240); }))
    {
        bundle_->scanWith(fixtureJunk(Home::path()));
        if (places)
            bundle_->accessAsTheManagerAnswers();
        else
            bundle_->withoutFullDiskAccess();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        window_ = new MainWindow(*bundle_->state, {.permission = &bundle_->coordinator, .advisor = &advisor_.advisor()},
                                 this);
        layout->addWidget(window_);
    }
    ~MainWindowSheet() override { delete window_; }

    MainWindow& window() { return *window_; }

private:
    std::unique_ptr<LayoutOverride> layout_;  // first made, last gone
    std::unique_ptr<StateBundle> bundle_;
    AdvisorFixture advisor_;
    MainWindow* window_;
};

SORVANE_GALLERY_PAGE(QStringLiteral("main-window-overview"), [] {
    return std::make_unique<MainWindowSheet>(QStringLiteral("overview"));
});

// The Overview on this desktop's own places: no access banner.
SORVANE_GALLERY_PAGE(QStringLiteral("main-window-overview-desktop"), [] {
    return std::make_unique<MainWindowSheet>(QStringLiteral("overview-desktop"), PlatformLayout::Kind::desktop);
});

SORVANE_GALLERY_PAGE(QStringLiteral("main-window-category"), [] {
    auto sheet = std::make_unique<MainWindowSheet>(QStringLiteral("category"));
    sheet->window().navigate(AppSection::cleaning(CleaningCategory::userCache));
    return sheet;
});

}  // namespace
