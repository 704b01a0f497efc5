/*
 * Builds the Developer Junk page in five states for the gallery, each given as a name and a
 * function that returns its widget. The states are reached through the page and its fakes: a scan
 * is answered, a search is left running, or a removal is made to fail. listSheet() is the common
 * starting point for the pages with items, and DialogSheet lays an alert over a finished sheet for
 * the two pages that show one.
 */
#include "views/DevCleanup/DevCleanupPageSupport.h"
#include "views/design/Alert.h"
#include "views/gallery/Gallery.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// The list: all four groups, a selection (the caches, and the simulator),
// advice with a keep verdict on a ticked item, so the banner offers to
// deselect it.
std::unique_ptr<DevCleanupSheet> listSheet(const QString& name)
{
    auto sheet = std::make_unique<DevCleanupSheet>(name);
    sheet->showScanned(sampleDevJunk(Home::path()));
    const QList<DevCleanupItem> listed = sheet->dev().devCleanupItems();
    sheet->advise({listed[0], listed[2]}, {{"keep", "Recent build products of an open workspace."},
                                           {"remove", "Re-downloaded on the next install."}});
    return sheet;
}

// A window-modal alert as the window system would frame it over the page.
class DialogSheet : public QWidget {
public:
    DialogSheet(std::unique_ptr<DevCleanupSheet> sheet, Design::Alert* alert) : sheet_(std::move(sheet)), alert_(alert)
    {
        sheet_->setParent(this);
        scrim_ = new Scrim(this);
        alert_->setParent(this);
        // Changing a widget's parent or window flags hides it, so show() has to come after both.
        // adjustSize() settles the width that resizeEvent() centres on.
        alert_->setWindowFlags(Qt::Widget);
        alert_->setAutoFillBackground(true);
        alert_->adjustSize();
        alert_->show();
        resize(1100, 760);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        sheet_->setGeometry(rect());
        alert_->move((width() - alert_->width()) / 2, 60);
        scrim_->setGeometry(rect());
        // Taken after the move, and valid in the scrim's own coordinates because the scrim fills
        // this widget from its origin.
        scrim_->sheet = alert_->geometry();
        scrim_->raise();
        alert_->raise();
    }

private:
    struct Scrim : QWidget {
        using QWidget::QWidget;
        QRect sheet;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(0, 0, 0, 70));
            painter.setPen(QColor(128, 128, 128, 140));
            // With a one-pixel pen drawRect() reaches one pixel past the rectangle's width, so the
            // line runs just outside the alert: for one at x 340 and 420 wide it lands on 339 and
            // 760.
            painter.drawRect(sheet.adjusted(-1, -1, 0, 0));
        }
    };
    std::unique_ptr<DevCleanupSheet> sheet_;
    Scrim* scrim_;
    Design::Alert* alert_;
};

SORVANE_GALLERY_PAGE(QStringLiteral("dev-junk-list"), [] { return listSheet(QStringLiteral("list")); }, AppSection::Kind::devCleanup);

SORVANE_GALLERY_PAGE(QStringLiteral("dev-junk-scanning"), [] {
    auto sheet = listSheet(QStringLiteral("scanning"));
    sheet->dev().scanProjectArtifacts({Home::path() + QStringLiteral("/Projects")});
    // The search is never finished, so the page stays at 40 percent.
    sheet->bundle().devCleanup->searches.back().progress(0.4);
    flushEvents();
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("dev-junk-empty"), [] {
    auto sheet = std::make_unique<DevCleanupSheet>(QStringLiteral("empty"));
    sheet->showScanned({});
    return sheet;
});

SORVANE_GALLERY_PAGE(QStringLiteral("dev-junk-confirm"), [] {
    auto sheet = listSheet(QStringLiteral("confirm"));
    const QList<DevCleanupItem> listed = sheet->dev().devCleanupItems();
    // The two caches are ticked already; the simulator makes it three and brings the simctl
    // wording into the question.
    sheet->page().setItemSelected(listed[4].id, true);
    sheet->page().confirmClean();
    const Confirmer::Question question = sheet->confirmer.questions.value(0);
    // What the standard confirmer opens for this question.
    auto* alert = new Design::Alert(question.title, question.message,
                                    {{question.confirm, Design::Alert::Role::primary},
                                     {question.cancel, Design::Alert::Role::cancel}},
                                    nullptr);
    return std::make_unique<DialogSheet>(std::move(sheet), alert);
});

SORVANE_GALLERY_PAGE(QStringLiteral("dev-junk-error"), [] {
    auto sheet = listSheet(QStringLiteral("error"));
    sheet->dev().cleanDevCleanup({sheet->dev().devCleanupItems()[1]});
    sheet->bundle().devCleanup->removals.back().finish(
        {.failedURLs = {sheet->dev().devCleanupItems()[1].paths[0]}});
    flushEvents();
    // Fetched before the sheet is moved from, since the pointer is null afterwards.
    Design::Alert* alert = sheet->page().alert();
    return std::make_unique<DialogSheet>(std::move(sheet), alert);
});

}  // namespace
