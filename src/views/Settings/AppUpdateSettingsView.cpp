/*
 * Shows the state of an update check and lets the user start one or open the related web pages.
 * The constructor builds the fixed parts once, while redraw() rebuilds the status rows and
 * refreshes the rest from the updater. A click on the check button only calls the updater; the
 * visible change comes back through its signals, which lead to redraw(). Web pages are opened
 * through the callback given at construction, so this code never opens an address itself.
 */
#include "views/Settings/AppUpdateSettingsView.h"

#include "models/Localizable.h"
#include "platform/SystemWords.h"
#include "services/UpdateService/UpdateService.h"
#include "views/Settings/SettingsForm.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/SymbolView.h"
#include "views/design/ToneLabel.h"
#include "views/design/Tokens.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SettingsForm;

namespace {

// A symbol and a one-line text in one tone, recoloured with the appearance.
QWidget* symbolLabel(const QString& symbol, const QString& text, Design::TextTone tone, const QString& name)
{
    // Created without a parent: the layout the caller adds it to gives it one, and with that an
    // owner.
    auto* widget = new QWidget;
    widget->setObjectName(name);
    auto* row = Design::row(6, widget);
    auto* icon = new Design::SymbolView(symbol, 14);
    icon->setTone(tone);
    row->addWidget(icon);
    auto* label = new Design::ToneLabel(text, tone);
    // The text gets a name derived from the widget's, so "updates.status" holds a child
    // "updates.status.text".
    label->setObjectName(name + QStringLiteral(".text"));
    row->addWidget(label);
    // The stretch takes the spare width, keeping symbol and text together at the left.
    row->addStretch(1);
    return widget;
}

Design::Button* linkButton(const QString& text, const QString& name)
{
    auto* button = new Design::Button(text, {.style = Design::Button::Style::link});
    button->setObjectName(name);
    return button;
}

}  // namespace

// The updater is used by reference in later clicks and redraws, so it must outlive this view. The
// opener must be callable, since the link buttons invoke it without a check.
AppUpdateSettingsView::AppUpdateSettingsView(UpdateService& updater, std::function<bool(const QUrl&)> openURL,
                                             QWidget* parent)
    : QWidget(parent), updater_(updater), openURL_(std::move(openURL))
{
    auto* column = Design::column(14, this, {0, 4, 0, 4});

    auto* heading = Design::row(12);
    auto* titles = Design::column(4);
    auto* title = new QLabel(Localizable::tr("Keep Sorvane up to date"));
    title->setFont(Design::font(13, QFont::DemiBold));
    titles->addWidget(title);
    titles->addWidget(caption(Localizable::tr("Checks Dravik's tools site for a newer version.")));
    heading->addLayout(titles, 1);
    auto* spinner = new QProgressBar;
    // A range of 0 to 0 puts the progress bar in its busy mode, as a check reports no percentage
    // here.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    spinner_ = spinner;
    spinner_->setObjectName(QStringLiteral("updates.spinner"));
    heading->addWidget(spinner_);
    check_ = new Design::Button(Localizable::tr("Check for Updates"));
    check_->setObjectName(QStringLiteral("settings.checkForUpdates"));
    check_->setAccessibleName(QStringLiteral("settings.checkForUpdates"));
    connect(check_, &QPushButton::clicked, this, [this] { updater_.checkForUpdates(); });
    heading->addWidget(check_);
    column->addLayout(heading);

    // An empty slot between the heading and the last-checked line. Only redraw() fills it, which
    // keeps the changing rows in place among the fixed ones.
    status_ = Design::column(4);
    column->addLayout(status_);
    // Starts empty and is reused by every redraw, unlike the status rows, which are created anew.
    lastChecked_ = caption({});
    lastChecked_->setObjectName(QStringLiteral("updates.lastChecked"));
    column->addWidget(lastChecked_);
    column->addWidget(divider());
    column->addWidget(caption(
        SystemWords::tr("Download the new app from the release page, quit Sorvane, then replace it in Applications.")));
    const QUrl releases = releasesURL(updater_);
    // The address is worked out once and copied into the click handler, so the button keeps its
    // target for the life of the view. With no manifest there is no button.
    if (!releases.isEmpty()) {
        auto* view = linkButton(Localizable::tr("View releases"), QStringLiteral("updates.viewReleases"));
        connect(view, &QPushButton::clicked, this, [this, releases] { openURL_(releases); });
        column->addWidget(view, 0, Qt::AlignLeft);
    }

    // Both signals lead to the same full redraw, which reads the updater afresh, so their order
    // doesn't matter. The direct call below shows the current state at once, without waiting for a
    // signal; it must come after the widgets it touches exist.
    connect(&updater_, &UpdateService::stateChanged, this, &AppUpdateSettingsView::redraw);
    connect(&updater_, &UpdateService::lastCheckedChanged, this, &AppUpdateSettingsView::redraw);
    redraw();
}

QUrl AppUpdateSettingsView::releasesURL(const UpdateService& updater)
{
    const std::optional<QUrl> manifest = updater.manifestURL();
    if (!manifest)
        return {};
    // Drops everything after the last slash of the path, so a manifest at "/tools/app.json" gives
    // "/tools/". The releases page is thus expected in the manifest's own folder.
    return manifest->adjusted(QUrl::RemoveFilename);
}

void AppUpdateSettingsView::redraw()
{
    const UpdateService::State& state = updater_.state();
    const bool checking = state.kind() == UpdateService::State::Kind::checking;
    spinner_->setVisible(checking);
    // Disabled while checking, so a second click can't request another check before the first
    // ends.
    check_->setEnabled(!checking);

    // Must come before the switch: each case appends rows, and without it those of the previous
    // state would remain. Idle adds none, so the slot then stays empty.
    clear(status_);
    using Design::TextTone;
    // The cases that add a status row share the name "updates.status"; one runs per redraw, so the
    // name stays unique.
    switch (state.kind()) {
    case UpdateService::State::Kind::idle:
        break;
    case UpdateService::State::Kind::checking:
        status_->addWidget(symbolLabel(QStringLiteral("arrow.triangle.2.circlepath"),
                                       Localizable::tr("Checking for updates…"),
                                       TextTone::secondary(),
                                       QStringLiteral("updates.status")));
        break;
    case UpdateService::State::Kind::upToDate:
        status_->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"),
                                       Localizable::tr("You're using the latest available version of Sorvane."),
                                       TextTone::of(Design::Tint::green), QStringLiteral("updates.status")));
        break;
    case UpdateService::State::Kind::available: {
        // The release is dereferenced without a test, relying on the available state to carry one.
        const AppRelease& release = *state.release();
        status_->addWidget(symbolLabel(QStringLiteral("arrow.down.circle.fill"),
                                       Localizable::tr("Sorvane %@ is available")
                                           .replace(QStringLiteral("%@"), release.versionString),
                                       TextTone::of(Design::Tint::accent), QStringLiteral("updates.status")));
        auto* open = linkButton(Localizable::tr("Open release page"), QStringLiteral("updates.openReleasePage"));
        // The handler keeps its own copy of the address, because the release belongs to the
        // updater's state and may be gone by the time of the click.
        const QUrl page = release.pageUrl();
        connect(open, &QPushButton::clicked, this, [this, page] { openURL_(page); });
        status_->addWidget(open, 0, Qt::AlignLeft);
        break;
    }
    case UpdateService::State::Kind::failed: {
        status_->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"),
                                       Localizable::tr("Couldn't check for updates"),
                                       TextTone::of(Design::Tint::orange), QStringLiteral("updates.status")));
        // The failure's details go in a separate caption under the general line.
        auto* message = caption(state.message());
        message->setObjectName(QStringLiteral("updates.failure"));
        status_->addWidget(message);
        break;
    }
    }

    const std::optional<QDateTime>& lastChecked = updater_.lastChecked();
    // Before any check has been recorded the line is hidden, not shown blank. Otherwise the time
    // is converted to the local zone first: 12:00 UTC reads as 14:00 at UTC+2.
    lastChecked_->setVisible(lastChecked.has_value());
    if (lastChecked)
        lastChecked_->setText(Localizable::tr("Last checked: %@").replace(
            QStringLiteral("%@"), QLocale().toString(lastChecked->toLocalTime(), QLocale::ShortFormat)));
}
