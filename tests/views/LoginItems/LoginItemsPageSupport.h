/*
 * Supplies sample login items and a sheet that holds the page together with the state object it
 * reads. The sheet's bundle also gives access to the fake source, through which a caller decides
 * when and how a listing is answered.
 */
#pragma once

#include "support/TestEnvironment.h"
#include "views/LoginItems/LoginItemsView.h"
#include "views/design/Components.h"
#include "views/Shell/ShellTestSupport.h"

#include <QVBoxLayout>

// Every call makes a new id, so building the samples twice gives the same labels under different
// ids, as a fresh listing would.
inline LoginItem makeLoginItem(const QString& label, LoginItem::Kind kind, bool enabled, bool isProtected,
                               std::optional<QString> path)
{
    LoginItem item;
    item.id = QUuid::createUuid();
    // Takes the part after the last slash; a label without a slash is used whole.
    item.name = label.section(QLatin1Char('/'), -1);
    item.label = label;
    item.path = std::move(path);
    if (label.contains(QLatin1Char('.')))
        item.bundleIdentifier = label;
    item.kind = kind;
    item.isEnabled = enabled;
    item.isProtected = isProtected;
    return item;
}

// The own item, a user agent on and one off, a protected agent and a daemon.
inline QList<LoginItem> sampleLoginItems(const QString& home)
{
    using K = LoginItem::Kind;
    const QString agents = home + QStringLiteral("/Library/LaunchAgents/");
    return {
        makeLoginItem(QStringLiteral("com.example.backup"), K::launchAgent, true, false,
                      agents + QStringLiteral("com.example.backup.plist")),
        makeLoginItem(QStringLiteral("com.example.updater"), K::launchAgent, false, false,
                      agents + QStringLiteral("com.example.updater.plist")),
        makeLoginItem(QStringLiteral("com.vendor.helper"), K::launchAgent, true, true,
                      QStringLiteral("/Library/LaunchAgents/com.vendor.helper.plist")),
        makeLoginItem(QStringLiteral("com.vendor.service"), K::launchDaemon, true, true,
                      QStringLiteral("/Library/LaunchDaemons/com.vendor.service.plist")),
        [] {
            LoginItem own = makeLoginItem(QStringLiteral("com.sorvane.app"), K::loginItem, true, false, std::nullopt);
            // Set by hand, because the helper would have used the label "com.sorvane.app" as the
            // name.
            own.name = QStringLiteral("Sorvane");
            return own;
        }(),
    };
}

// The page on a state object of its own, on the window's backdrop.
class LoginItemsSheet : public Design::AmbientBackdrop {
public:
    explicit LoginItemsSheet(const QString& name)
        : bundle_(std::make_unique<StateBundle>(TestEnvironment::processFolder() + QStringLiteral("/login-items-") + name))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new LoginItemsView(*bundle_->state, {.workspace = &bundle_->workspace}, this);
        layout->addWidget(page_);
    }
    // The page refers to the state object in bundle_. Members are destroyed before the widget base
    // deletes its children, so without this line the page would outlive its state.
    ~LoginItemsSheet() override { delete page_; }

    LoginItemsView& page() { return *page_; }
    StateBundle& bundle() { return *bundle_; }

private:
    std::unique_ptr<StateBundle> bundle_;
    LoginItemsView* page_;
};
