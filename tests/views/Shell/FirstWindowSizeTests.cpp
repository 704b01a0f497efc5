/*
 * Checks how large the application's window is when it first opens. One test feeds screen sizes to
 * a pure calculation and compares the answers. The other needs a small, scaled screen, which Qt
 * reads only at startup, so it starts this same program again with a prepared environment and
 * judges it by its exit and output. The same test body therefore runs in two processes, and an
 * environment variable tells it which role it has.
 */
#include "support/Fixture.h"
#include "support/TestEnvironment.h"
#include "views/Shell/MainWindowHost.h"
#include "views/Shell/ShellTestSupport.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

// Set in the child that the test starts: it is the window on the small screen.
constexpr char childVariable[] = "SORVANE_FIRST_SIZE_CHILD";

TEST(FirstWindowSize, IsTheDefaultBoundedByTheScreen)
{
    struct Case {
        QSize available;
        QSize first;
    };
    // Width and height are bounded separately against 1120 x 740: for 1024 x 600 both sides shrink
    // to the screen. An invalid size stands for an unknown screen and must give the full default,
    // not an empty window.
    const Case cases[] = {
        {QSize(1920, 1080), QSize(1120, 740)},
        {QSize(1120, 740), QSize(1120, 740)},
        {QSize(1024, 600), QSize(1024, 600)},
        {QSize(720, 450), QSize(720, 450)},
        {QSize(), QSize(1120, 740)},  // no screen known
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindowHost::firstSize(c.available), c.first) << c.available.width() << "x" << c.available.height();
}

// A 1440 x 900 screen at a scale factor of 2 offers 720 x 450: the window
// opens inside it, with the introduction and with the main content, and
// what does not fit scrolls instead of being squeezed.
TEST(FirstWindowSize, OpensInsideAScreenAtTwiceTheScale)
{
    // This branch must return before the process is started below, otherwise each child would
    // start another child.
    if (qEnvironmentVariableIsSet(childVariable)) {
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        // Stops here on a mismatch, since each size check below is measured against this screen.
        ASSERT_EQ(available, QSize(720, 450)) << "the child's screen is not the one the test set up";
        for (const bool onboarded : {false, true}) {
            SCOPED_TRACE(onboarded ? "main window" : "introduction");
            StateBundle bundle(TestEnvironment::processFolder() + (onboarded ? QStringLiteral("/main")
                                                                             : QStringLiteral("/intro")));
            bundle.preferences.setBool(AppState::onboardingCompleteKey, onboarded);
            MainWindowHost::Options options;
            options.mainWindow = {.permission = &bundle.coordinator, .advisor = nullptr, .makePage = {}};
            options.onboarding = {.manager = &bundle.accessManager, .workspace = &bundle.workspace,
                                  .feedback = &bundle.feedback};
            MainWindowHost host(*bundle.state, bundle.preferences, ApplicationCommands{}, options);
            host.show();
            QApplication::processEvents();
            EXPECT_LE(host.frameGeometry().width(), available.width());
            EXPECT_LE(host.frameGeometry().height(), available.height());
            // A minimum size above the screen would keep the window from being shrunk to fit, even
            // if it opened small enough.
            EXPECT_LE(host.minimumWidth(), available.width());
            EXPECT_LE(host.minimumHeight(), available.height());
            auto* scroll = qobject_cast<QScrollArea*>(host.centralWidget());
            ASSERT_NE(scroll, nullptr) << "the content does not fit and does not scroll";
            QWidget* content = onboarded ? static_cast<QWidget*>(host.mainWindow()) : host.onboarding();
            EXPECT_EQ(scroll->widget(), content);
            // Content at least as large as its minimum hint shows that the scroll area lets it
            // overflow and does not compress it.
            EXPECT_GE(content->width(), content->minimumSizeHint().width());
            EXPECT_GE(content->height(), content->minimumSizeHint().height());
            host.close();
        }
        return;
    }

    // The child: this program with this one test, on an offscreen screen of
    // 1440 x 900 at a scale factor of 2.
    const QString config = TestEnvironment::processFolder() + QStringLiteral("/small-screen.json");
    // The file leaves the screen's own ratio at 1, so the factor of 2 comes from QT_SCALE_FACTOR
    // alone and is not applied twice.
    Fixture::writeFile(config, R"({"windowFrameMargins": false,
                                   "screens": [{"name": "small", "x": 0, "y": 0, "width": 1440, "height": 900,
                                                "logicalDpi": 96, "logicalBpp": 32, "dpr": 1}]})");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(environment);
    // With both channels merged, readAll returns error output too, and the failure messages below
    // can show it.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FirstWindowSize.OpensInsideAScreenAtTwiceTheScale")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not proof enough: a filter that matches no test also exits with 0.
    // Renaming the test without changing the filter would be caught here.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

}  // namespace
