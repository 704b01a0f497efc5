/*
 * Builds gallery pages that picture the permission sheet in its request, granted and desktop
 * forms. A page wires a fake workspace and a fixed access answer into a real coordinator, opens a
 * request with sample paths, then constructs the sheet on that coordinator. The order matters: the
 * request, and for the granted page the noticed grant, must be in place before the sheet is made.
 */
#include "views/Shell/PermissionSheet.h"

#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "support/FakeWorkspace.h"
#include "support/LayoutOverride.h"
#include "views/design/Components.h"
#include "views/design/MotionSetting.h"
#include "views/gallery/Gallery.h"

#include <QAbstractButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// Access as the picture needs it.
class FixedAccess : public FullDiskAccessManager {
public:
    FixedAccess(Workspace& workspace, bool granted)
        : FullDiskAccessManager(Options{.workspace = &workspace}), granted_(granted)
    {
    }
    // Answers from the constructor's flag, so the picture doesn't depend on the access of the
    // machine that draws it.
    bool hasFullDiskAccess() override { return granted_; }

private:
    bool granted_;
};

// The sheet laid into a window-coloured page, with motion reduced so it
// shows its final state.
class SheetPicture : public Design::AmbientBackdrop {
public:
    // `layout`: the layout the sheet is made in (the gallery's own when none).
    explicit SheetPicture(bool granted, std::optional<PlatformLayout::Kind> layout = std::nullopt)
        : motion_(true), manager_(workspace_, granted)
    {
        coordinator_ = std::make_unique<PermissionCoordinator>(
            PermissionCoordinator::Options{.manager = &manager_, .workspace = &workspace_});
        QStringList paths;
        for (const char* path : {"/Users/me/Library/Mail/V10/MailData/Envelope Index",
                                 "/Users/me/Library/Safari/CloudTabs.db", "/Users/me/Library/Cookies/Cookies.binarycookies",
                                 "/Users/me/Library/Containers/com.example.notes/Data/Library/Caches/com.example.notes/"
                                 "fsCachedData/0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",
                                 "/Library/Caches/com.example.updater", "/Users/me/Library/HTTPStorages/com.example",
                                 "/Users/me/Library/Application Support/com.apple.TCC"})
            paths.append(QString::fromUtf8(path));
        // Seven paths are passed, one more than the six the sheet lists, so the picture also
        // includes the "+ 1 more" line.
        coordinator_->requestAccess(PermissionCoordinator::PromptContext::cleanup(paths.size()),
                                    PermissionCoordinator::Presentation::mainWindow, paths, {});
        // Lets the event loop run until the coordinator has seen the access. A timeout after ten
        // seconds isn't reported; the page is then built anyway.
        if (granted)
            [[maybe_unused]] const bool seen =
                QTest::qWaitFor([this] { return coordinator_->hasFullDiskAccess(); }, 10000);

        // The override lives only while the sheet is constructed. Resetting it straight afterwards
        // leaves the rest of the page in the gallery's layout.
        std::optional<LayoutOverride> chosen;
        if (layout)
            chosen.emplace(*layout);
        auto* sheet = new PermissionSheet(*coordinator_, {.manager = &manager_}, this);
        chosen.reset();
        // Makes the sheet an embedded child, so the column can place it instead of it opening as
        // its own window.
        sheet->setWindowFlags(Qt::Widget);
        // A sheet made in the desktop layout has no such button, hence the null check.
        if (auto* blocked = sheet->findChild<QAbstractButton*>(QStringLiteral("permissionSheet.blocked")))
            blocked->setChecked(true);
        auto* column = new QVBoxLayout(this);
        column->addWidget(sheet, 0, Qt::AlignCenter);
    }

private:
    // Declaration order counts: the manager takes the workspace by reference, and the coordinator
    // holds pointers to both, so it comes after them and is destroyed first.
    MotionSetting motion_;
    FakeWorkspace workspace_;
    FixedAccess manager_;
    std::unique_ptr<PermissionCoordinator> coordinator_;
};

SORVANE_GALLERY_PAGE(QStringLiteral("access-sheet-request"), [] { return std::make_unique<SheetPicture>(false); },
                     QSize(640, 640));
SORVANE_GALLERY_PAGE(QStringLiteral("access-sheet-granted"), [] { return std::make_unique<SheetPicture>(true); },
                     QSize(640, 400));
// This desktop asks for no such permission.
SORVANE_GALLERY_PAGE(QStringLiteral("access-sheet-desktop"),
                     [] { return std::make_unique<SheetPicture>(false, PlatformLayout::Kind::desktop); },
                     QSize(640, 400));

}  // namespace
