/*
 * Builds sample review pages for the gallery from fixed items and a fixed clock. Each registered
 * function makes a ReviewSheet, which owns a state object and an advisor and shows a
 * CategoryDetailView on them, then adjusts selection or filter where needed and returns the sheet.
 * Scan results go in before the page is built, and items are toggled by their position in the
 * still unfiltered list, so the order of these steps matters. ReviewDialogSheet adds the removal
 * dialog on top as an ordinary child widget.
 */
#include "platform/Places.h"
#include "support/LayoutOverride.h"
#include "support/TestEnvironment.h"
#include "views/Cleanup/CategoryDetailView.h"
#include "views/Cleanup/CleanupReviewDialog.h"
#include "views/Components/AdvisorFixture.h"
#include "views/design/Components.h"
#include "views/gallery/Gallery.h"
#include "views/Shell/ShellTestSupport.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// A fixed moment for both the sample dates and the page's clock, so ages and age filters give the
// same picture on any day.
QDateTime galleryNow()
{
    return QDateTime(QDate(2024, 5, 1), QTime(9, 30));
}

// The age is counted back from galleryNow(): 12 days old means 19 April 2024.
CleanableItem cache(const QString& name, qint64 size, int daysOld, bool preselected = true)
{
    // The layout's cache folder: the XDG one on the desktop.
    const QString caches = PlatformLayout::isDesktop() ? Places::cacheHome(Home::path())
                                                       : Home::path() + QStringLiteral("/Library/Caches");
    return CleanableItem::make(name, caches + QLatin1Char('/') + name, size, CleaningCategory::userCache, preselected,
                               galleryNow().addDays(-daysOld));
}

// Listed out of size order, so the page has to sort them. Largest first they run browser, maps,
// music, mail, photos, chat, editor, notes; the toggles by index below depend on that.
QList<CleanableItem> userCaches()
{
    return {
        cache(QStringLiteral("com.example.browser"), 1'320'000'000, 420),
        cache(QStringLiteral("com.example.mail"), 210'000'000, 12),
        cache(QStringLiteral("com.example.music"), 612'000'000, 240, false),
        cache(QStringLiteral("com.example.photos"), 88'400'000, 3),
        cache(QStringLiteral("com.example.chat"), 45'200'000, 200),
        cache(QStringLiteral("com.example.maps"), 950'000'000, 700),
        cache(QStringLiteral("com.example.editor"), 12'600'000, 31),
        cache(QStringLiteral("com.example.notes"), 3'100'000, 365, false),
    };
}

// Mixes the kinds of removal the page words differently: plain files, a folder that goes to the
// Trash, a simulator runtime and an action without a path. The runtime is the largest at 7.8 GB,
// so it is row 0 on the page.
QList<CleanableItem> xcodeJunk()
{
    const QString developer = Home::path() + QStringLiteral("/Library/Developer");
    return {
        CleanableItem::make(QStringLiteral("App-abc"), developer + QStringLiteral("/Xcode/DerivedData/App-abc"),
                            3'400'000'000, CleaningCategory::xcodeJunk, true, galleryNow().addDays(-20)),
        CleanableItem::make(QStringLiteral("DerivedData"), developer + QStringLiteral("/XcodeBuildMCP/DerivedData"),
                            1'100'000'000, CleaningCategory::xcodeJunk, true, galleryNow().addDays(-2)),
        CleanableItem::make(QStringLiteral("iOS 17.2 Simulator Runtime"), QStringLiteral("simctl-runtime:8C1B-17-2"),
                            7'800'000'000, CleaningCategory::xcodeJunk, false),
        CleanableItem::make(QStringLiteral("Unavailable simulators"), QString(), 640'000'000,
                            CleaningCategory::xcodeJunk, false),
        CleanableItem::make(QStringLiteral("iOS DeviceSupport 16.4"),
                            developer + QStringLiteral("/Xcode/iOS DeviceSupport/16.4"), 2'900'000'000,
                            CleaningCategory::xcodeJunk, true, galleryNow().addDays(-400)),
    };
}

// The review page on a state object and an advisor of its own, on the
// window's backdrop.
class ReviewSheet : public Design::AmbientBackdrop {
public:
    // The name becomes part of the state's folder, so two sheets need different names to stay
    // apart. With scanned set to false no result is stored and the page invites to scan; an empty
    // list with scanned left true is a finished scan that found nothing.
    ReviewSheet(const QString& name, CleaningCategory category, const QList<CleanableItem>& items, bool scanned = true)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/gallery-") + name)),
          advisor_(QList<AIProvider>{AIProvider::claude})
    {
        if (scanned)
            bundle_->scanWith({{category, items}});
        advisor_.lookUp();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        CategoryDetailView::Options options;
        // The page gets plain pointers into advisor_ and bundle_ and must not outlive them.
        options.advisor = &advisor_.advisor();
        options.workspace = &bundle_->workspace;
        options.clock = [] { return galleryNow(); };
        page_ = new CategoryDetailView(*bundle_->state, category, std::move(options), this);
        layout->addWidget(page_);
    }
    // The page goes first, while the members it points to still exist. Left to Qt, it would be
    // deleted as a child in the base class destructor, after bundle_ and advisor_ are gone.
    ~ReviewSheet() override { delete page_; }

    CategoryDetailView& page() { return *page_; }
    AppState& state() { return *bundle_->state; }
    AdvisorFixture& advisor() { return advisor_; }

private:
    std::unique_ptr<StateBundle> bundle_;
    AdvisorFixture advisor_;
    CategoryDetailView* page_;
};

SORVANE_GALLERY_PAGE(QStringLiteral("review-user-cache"), [] {
    auto sheet = std::make_unique<ReviewSheet>(QStringLiteral("user-cache"), CleaningCategory::userCache, userCaches());
    CategoryDetailView& page = sheet->page();
    // A selection with one unselected default item chosen and one preselected
    // item dropped, and a filter that hides one selected item.
    sheet->state().toggleItem(page.visibleItems().at(2));  // com.example.music
    sheet->state().toggleItem(page.visibleItems().at(3));  // com.example.mail
    // Set after the toggles, because it changes the rows: mail and photos drop out and index 3
    // would then be chat. Photos, three days old, is the selected item it hides.
    page.setFilter({QStringLiteral("com.example"), CleanupSizeFilter::any, CleanupAgeFilter::month,
                    CleanupSortOrder::largest});
    return sheet;
}, AppSection::cleaning(CleaningCategory::userCache));

SORVANE_GALLERY_PAGE(QStringLiteral("review-xcode-junk"), [] {
    auto sheet = std::make_unique<ReviewSheet>(QStringLiteral("xcode-junk"), CleaningCategory::xcodeJunk, xcodeJunk());
    // The runtime is not preselected, so this toggle adds it to the selection.
    sheet->state().toggleItem(sheet->page().visibleItems().at(0));  // the simulator runtime
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("review-empty"), [] {
    return std::make_unique<ReviewSheet>(QStringLiteral("empty"), CleaningCategory::trashBins, QList<CleanableItem>(),
                                         false);
});

// Mail Files after a scan: nothing found in the macOS layout; in the desktop
// layout, which has no such place, the page says why instead.
SORVANE_GALLERY_PAGE(QStringLiteral("review-mail-files"), [] {
    return std::make_unique<ReviewSheet>(QStringLiteral("mail-files"), CleaningCategory::mailAttachments,
                                         QList<CleanableItem>());
}, AppSection::cleaning(CleaningCategory::mailAttachments));

// The desktop layout: a category that can find nothing here says why.
SORVANE_GALLERY_PAGE(QStringLiteral("review-mail-files-desktop"), [] {
    // A local object, in place while the sheet and its page are being built and gone when the
    // function returns.
    const LayoutOverride layout(PlatformLayout::Kind::desktop);
    return std::make_unique<ReviewSheet>(QStringLiteral("mail-files-desktop"), CleaningCategory::mailAttachments,
                                         QList<CleanableItem>());
});

// The removal review, laid on the page it belongs to.
class ReviewDialogSheet : public ReviewSheet {
public:
    // Selecting the runtime beside the three preselected items gives four rows. Two of them get
    // advice, one verdict each way, so rows with and without a reason can be seen together.
    ReviewDialogSheet() : ReviewSheet(QStringLiteral("dialog"), CleaningCategory::xcodeJunk, xcodeJunk())
    {
        state().toggleItem(page().visibleItems().at(0));
        QList<CleanableItem> selected = page().selectedItems();
        QHash<QUuid, AIAdvice> advice;
        advice.insert(selected.at(0).id, {AIAdvice::Verdict::keep, QStringLiteral("Recent build products of an open project.")});
        advice.insert(selected.at(1).id, {AIAdvice::Verdict::remove, QStringLiteral("Rebuilt on the next build.")});
        dialog_ = new CleanupReviewDialog(
            selected, advice,
            [](const CleanableItem& item) { return CategoryDetailView::removalMethod(item, Home::path()); }, this);
        // The window system frames and dims a sheet; here a scrim and a border stand in.
        scrim_ = new Scrim(this);
        // Turns the dialog from a window of its own into a plain child drawn inside the sheet. It
        // then has to fill its own background, and as no layout manages it, adjustSize() gives it
        // the size that resizeEvent() reads.
        dialog_->setWindowFlags(Qt::Widget);
        dialog_->setAutoFillBackground(true);
        dialog_->adjustSize();
    }

protected:
    // Centres the dialog across the sheet: with a width of 1000 and a dialog of 580 it starts at x
    // = 210.
    void resizeEvent(QResizeEvent* event) override
    {
        ReviewSheet::resizeEvent(event);
        dialog_->move((width() - dialog_->width()) / 2, 40);
        scrim_->setGeometry(rect());
        // Read after the move, so the border is drawn round the dialog's new place.
        scrim_->sheet = dialog_->geometry();
        // The order of the two calls decides the stacking: the scrim covers the page, then the
        // dialog comes above the scrim.
        scrim_->raise();
        dialog_->raise();
    }

private:
    struct Scrim : QWidget {
        using QWidget::QWidget;
        // The dialog's rectangle in the sheet's coordinates. They equal the scrim's own, as the
        // scrim fills the sheet from its top left corner.
        QRect sheet;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(0, 0, 0, 70));
            painter.setPen(QColor(128, 128, 128, 140));
            // drawRect() with a thin pen reaches one pixel past the rectangle's width and height,
            // so only the top left corner is moved. A dialog on pixels 210 to 789 gets its border
            // at 209 and 790, just outside.
            painter.drawRect(sheet.adjusted(-1, -1, 0, 0));
        }
    };
    // Both widgets are children of the sheet, which deletes them; these pointers only serve to
    // place them.
    Scrim* scrim_;
    CleanupReviewDialog* dialog_;
};

SORVANE_GALLERY_PAGE(QStringLiteral("review-dialog"), [] { return std::make_unique<ReviewDialogSheet>(); });

}  // namespace
