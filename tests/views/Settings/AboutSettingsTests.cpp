/*
 * Checks the update section of the About tab: when it is present, and how its controls change
 * during one release check. The first test builds a whole tab for each manifest address; the
 * second shows the section alone and holds the fetch open, so the busy state can be read before a
 * reply is supplied. Both pass their own link opener, so a click on a link ends in a lambda.
 */
#include "views/Settings/SettingsTestSupport.h"

#include "views/Settings/AboutSettingsView.h"
#include "views/Settings/AppUpdateSettingsView.h"

#include <QPushButton>

namespace {

class AboutSettingsTest : public SettingsTest {};

TEST_F(AboutSettingsTest, TheUpdatesSectionExistsOnlyWithAUsableManifestAddress)
{
    const struct {
        const char* address;
        bool section;
    } cases[] = {
        {"", false},
        {"http://releases.example/cleaner/latest.json", false},
        {"HTTPS://releases.example/cleaner/latest.json", false},
        {"https:///latest.json", false},
        {"https://releases.example/cleaner/latest.json", true},
    };
    for (const auto& c : cases) {
        UpdateService service(QStringLiteral("1.0.0"), QString::fromLatin1(c.address));
        AboutSettingsView tab(service, [](const QUrl&) { return true; });
        EXPECT_EQ(tab.findChild<AppUpdateSettingsView*>() != nullptr, c.section) << c.address;
        EXPECT_EQ(tab.findChild<QPushButton*>(QStringLiteral("settings.checkForUpdates")) != nullptr, c.section);
        // The version and licence lines are expected in every row, since they do not depend on the
        // update section.
        EXPECT_EQ(textOf(tab, QStringLiteral("about.version")),
                  QStringLiteral("Version ") + UpdateService::installedVersion());
        EXPECT_FALSE(textOf(tab, QStringLiteral("about.licence")).isEmpty());
    }
}

TEST_F(AboutSettingsTest, TheSectionFollowsTheReleaseCheck)
{
    AppUpdateSettingsView section(*updates, [this](const QUrl& url) {
        opened.append(url);
        return true;
    });
    // Lets show() make the widgets report isVisible() without a window appearing on the screen.
    section.setAttribute(Qt::WA_DontShowOnScreen);
    section.show();
    auto* check = find<QPushButton>(section, QStringLiteral("settings.checkForUpdates"));
    EXPECT_EQ(section.findChild<QWidget*>(QStringLiteral("updates.status")), nullptr);
    EXPECT_FALSE(find<QWidget>(section, QStringLiteral("updates.lastChecked"))->isVisible());
    EXPECT_TRUE(check->isEnabled());

    click(check);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(find<QWidget>(section, QStringLiteral("updates.spinner"))->isVisible());
    EXPECT_EQ(textOf(section, QStringLiteral("updates.status.text")), QStringLiteral("Checking for updates…"));

    ASSERT_EQ(pendingFetches.size(), 1u);
    // The message carries markup on purpose: a QLabel left to detect the format would render the
    // bold tag, so the label must be set to plain text and show the characters as they are.
    pendingFetches[0]->addResult(HttpFetchResult::failure(QStringLiteral("Could not connect <b>to</b> the server.")));
    pendingFetches[0]->finish();
    ASSERT_TRUE(eventually([&] { return check->isEnabled(); }));
    EXPECT_EQ(textOf(section, QStringLiteral("updates.status.text")), QStringLiteral("Couldn't check for updates"));
    auto* failure = find<QLabel>(section, QStringLiteral("updates.failure"));
    EXPECT_EQ(failure->text(), QStringLiteral("Could not connect <b>to</b> the server."));
    EXPECT_EQ(failure->textFormat(), Qt::PlainText);

    click(find<QPushButton>(section, QStringLiteral("updates.viewReleases")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://releases.example/cleaner/"))});
}

}  // namespace
