/*
 * Sets up three gallery pages: the popup panel with readings and a finished Quick Clean, the tray
 * icon in its sizes and titles, and the question before deleting. PopoverSheet does its work in
 * the constructor, in a fixed order: machine files, two monitor samples, the clean on fake
 * services, then the panel that shows it all. The other two sheets do their placing and drawing in
 * the resize and paint handlers, from the size they are given.
 */
#include "views/MenuBar/MenuBarMonitorView.h"
#include "views/MenuBar/MenuBarController.h"
#include "views/gallery/Gallery.h"

#include "platform/Preferences.h"
#include "platform/SystemRoot.h"
#include "services/SystemMonitor/SystemMonitor.h"
#include "support/Fixture.h"
#include "support/TestEnvironment.h"
#include "viewmodels/AppStateTestSupport.h"
#include "viewmodels/MenuBar/MenuBarActionsModel.h"
#include "views/Components/FakeConfirmer.h"
#include "views/design/Alert.h"
#include "views/design/Tokens.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

namespace {

// The popup as the controller builds it: 248 x 476, the 252-wide panel in it,
// on the readings of a fixture machine and after a Quick Clean.
class PopoverSheet : public QWidget {
public:
    PopoverSheet()
        : preferences_(TestEnvironment::processFolder() + QStringLiteral("/menubar-gallery.json"))
    {
        // The path goes through SystemRoot::resolve before the write, so the calls below can name
        // the ordinary Linux paths.
        const auto write = [](const char* path, const QByteArray& content) {
            Fixture::writeFile(SystemRoot::resolve(QString::fromUtf8(path)), content);
        };
        write("/proc/stat", "cpu  100 0 100 800 0 0 0 0 0 0\n");
        // 9830400 of the 16384000 kB are not available, which is 60%.
        write("/proc/meminfo", "MemTotal:       16384000 kB\nMemAvailable:    6553600 kB\n");
        write("/sys/class/net/eth0/flags", "0x1003\n");
        write("/proc/net/dev", "h\nh\n  eth0: 1000 1 0 0 0 0 0 0 1000 1 0 0 0 0 0 0\n");
        write("/sys/class/hwmon/hwmon0/name", "k10temp\n");
        // The kernel gives this value in thousandths of a degree, so 52500 is 52.5 °C.
        write("/sys/class/hwmon/hwmon0/temp1_input", "52500\n");
        // The clock reads now_, so time stands still for the monitor until now_ is moved by hand.
        monitor_ = std::make_unique<SystemMonitor>(SystemMonitor::Options{.clock = [this] { return now_; }});
        monitor_->start(owner_, 2.0);
        // Load is a difference between two readings. User time grows by 42 and idle time by 58, so
        // 42 of 100 ticks were busy: 42%.
        write("/proc/stat", "cpu  142 0 100 858 0 0 0 0 0 0\n");
        // Received bytes grow by 2572000 and sent bytes by 86000. Over the two seconds added below
        // that is 1286000 and 43000 bytes a second.
        write("/proc/net/dev", "h\nh\n  eth0: 2573000 1 0 0 0 0 0 0 87000 1 0 0 0 0 0 0\n");
        // The clock has to move before the second sample, or no time would lie between the two
        // readings.
        now_ = now_.addSecs(2);
        monitor_->sample();
        QElapsedTimer waited;
        waited.start();
        // The temperature may come in after sample() has returned, so events are handled until it
        // is there. After five seconds the sheet goes on without it.
        while (!monitor_->cpuTemperature() && waited.elapsed() < 5000) {
            flushEvents();
            QThread::msleep(5);
        }

        CleaningResult freed;
        freed.freedSpace = 734003200;
        freed.itemsCleaned = 42;
        auto cleaner = std::make_unique<FakeCleaningService>();
        // The fake reports these figures whatever it is handed.
        cleaner->autoClean = [freed](const QList<CleanableItem>&) { return freed; };
        auto scanner = std::make_unique<FakeScanService>();
        // One item is enough to get past the scans, since three empty categories would end in
        // "Already clean". The two empty answers still have to be given so that those scans finish
        // by themselves.
        scanner->answers[CleaningCategory::systemJunk] = {makeItem(QStringLiteral("/fixture/junk"), 1000, CleaningCategory::systemJunk)};
        scanner->answers[CleaningCategory::userCache] = {};
        scanner->answers[CleaningCategory::trashBins] = {};
        MenuBarActionsModel::Options actions;
        actions.scanService = std::move(scanner);
        actions.cleaningService = std::move(cleaner);
        actions.homeDirectory = TestEnvironment::home();
        auto model = MenuBarActionsModel::make(std::move(actions));
        // The clean starts before there is a panel. Its question is answered further down, once
        // the panel has been built with confirmer_.
        model->quickClean();
        flushEvents();

        setAutoFillBackground(true);
        QPalette shade = palette();
        shade.setColor(QPalette::Window, Design::Surface::card.resolve(palette()));
        setPalette(shade);
        // The sheet is four pixels narrower than the panel, so the panel's right edge is cut off
        // here.
        setFixedSize(248, 476);
        auto* panel = new MenuBarMonitorView({.monitor = monitor_.get(), .actions = model, .preferences = &preferences_,
                                              .openMainWindow = [] {}, .quit = [] {}, .confirmer = &confirmer_},
                                             this);
        panel->setGeometry(0, 0, MenuBarMonitorView::panelWidth, 476);
        // The panel asked before the removal; the person said yes.
        confirmer_.answer(true);
        flushEvents();
    }
    // Stops the sampling under the same id that started it, while the monitor still exists.
    ~PopoverSheet() override { monitor_->stop(owner_); }

private:
    FakeConfirmer confirmer_;
    Preferences preferences_;
    // A fixed start keeps the readings the same on each run. The member comes before monitor_,
    // whose clock reads it.
    QDateTime now_ = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    std::unique_ptr<SystemMonitor> monitor_;
    const QUuid owner_ = QUuid::createUuid();
};

// The tray icon as panels show it: on a light and on a dark panel, drawn
// for the appearance in force, at 22, 32 and 64 pixels, for each kind of title.
class TrayIconSheet : public QWidget {
protected:
    // Each title takes 22 + 32 + 64 pixels of icons, three gaps of 12 and a further 16, which is
    // 170. Five titles after the left margin of 16 end at 866, inside the page's width of 880.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Both strips use the icon for this one appearance, so one of them shows it on a panel of
        // the opposite shade.
        const Design::Appearance appearance = Design::appearanceOf(palette());
        const QString titles[] = {QString(), QStringLiteral(" 37%"), QStringLiteral(" 100%"),
                                  QStringLiteral(" ↓1.2 MB/s"), QStringLiteral(" ↓Zero KB/s")};
        const QColor panels[] = {QColor(0xEC, 0xEC, 0xEC), QColor(0x24, 0x24, 0x26)};
        for (int p = 0; p < 2; ++p) {
            const QRect strip(0, p * height() / 2, width(), height() / 2);
            painter.fillRect(strip, panels[p]);
            int x = 16;
            for (const QString& title : titles) {
                for (const int side : {22, 32, 64}) {
                    painter.drawImage(QPoint(x, strip.center().y() - side / 2),
                                      MenuBarController::drawIcon(title, appearance, side));
                    x += side + 12;
                }
                x += 16;
            }
        }
    }
};

// The question before a Quick Clean deletes for good, standing on its own
// as it does once the popup has closed.
class QuickCleanQuestionSheet : public QWidget {
public:
    QuickCleanQuestionSheet()
    {
        // The items add up to 511,100,000 bytes. Two of them share a category, and the one in the
        // Trash brings in the sentence about emptying it.
        const QList<CleanableItem> found{
            makeItem(QStringLiteral("/fixture/junk.log"), 1'200'000, CleaningCategory::systemJunk),
            makeItem(QStringLiteral("/fixture/cache/a"), 410'000'000, CleaningCategory::userCache),
            makeItem(QStringLiteral("/fixture/cache/b"), 96'500'000, CleaningCategory::userCache),
            makeItem(QStringLiteral("/fixture/Trash/beach copy.jpg"), 3'400'000, CleaningCategory::trashBins)};
        alert_ = Gallery::questionAlert(MenuBarPanel::quickCleanQuestion(found), this);
    }

protected:
    // The alert is in no layout, so it is centred again each time the sheet gets a size.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        alert_->move((width() - alert_->width()) / 2, (height() - alert_->height()) / 2);
    }
    void paintEvent(QPaintEvent*) override
    {
        // The desktop behind it, and the border the window system would draw.
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x5A, 0x6B, 0x7D));
        painter.setPen(QColor(128, 128, 128, 140));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size. For an alert
        // from x 100 to 299 the adjusted rectangle starts at 99 and is 201 wide, so its lines fall
        // on 99 and 300, just outside the alert.
        painter.drawRect(alert_->geometry().adjusted(-1, -1, 0, 0));
    }

private:
    Design::Alert* alert_;
};

}  // namespace

SORVANE_GALLERY_PAGE(QStringLiteral("menubar-quick-clean-question"), [] { return std::make_unique<QuickCleanQuestionSheet>(); },
                     QSize(560, 300));
SORVANE_GALLERY_PAGE(QStringLiteral("menubar-popover"), [] { return std::make_unique<PopoverSheet>(); }, QSize(248, 476));
SORVANE_GALLERY_PAGE(QStringLiteral("menubar-tray-icons"), [] { return std::make_unique<TrayIconSheet>(); }, QSize(880, 160));
