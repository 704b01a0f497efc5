#pragma once

#include "models/Protection.h"
#include "services/ProtectionAudit/ProtectionAudit.h"
#include "views/design/Components.h"

#include <QDateTime>
#include <QLocale>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>
#include <stop_token>

class QVBoxLayout;
class Workspace;

namespace Design {
struct AdaptiveColor;
}  // namespace Design

// What the Protection page shows, free of widgets.
namespace ProtectionPresenter {

enum class Phase { idle, running, complete };

// "Gatekeeper", "FileVault", … ("Disk Encryption" and "Firewall" in the
// desktop layout).
QString title(ProtectionCheck check);
// The row's button: "Security Settings", …, "Apple Guide" for System
// Integrity Protection ("Encryption Settings" in the desktop layout).
QString actionTitle(ProtectionCheck check);
// Where the row's button leads: a settings pane ("x-apple.systempreferences:…")
// or, for System Integrity Protection, a web article.
QString destination(ProtectionCheck check);
// Why the address cannot be opened here: in the desktop layout a settings
// pane of the other system; none for what opens (web pages).
std::optional<QString> unopenableReason(const QString& address);
// "On" ("Installed" for XProtect), "Off", "Unknown", "Not on this system".
QString label(ProtectionStatus status, ProtectionCheck check);
QString rowIcon(ProtectionStatus status);
QString chipIcon(ProtectionStatus status);
// The status colour; none for unknown, which takes the secondary text colour.
std::optional<Design::AdaptiveColor> tint(ProtectionStatus status);
// "Run audit", "Checking", "Check again".
QString auditButtonTitle(Phase phase);
// "Checked <date> <time>. Unknown means …", the check time in local time,
// the date abbreviated and the time short in `locale`'s way.
QString footnote(const QDateTime& checkedAt, const QLocale& locale = QLocale());

// The support sites of the system's maker and of the browser maker.
inline constexpr const char* systemSupportSite = "https://support.apple.com";
inline constexpr const char* browserHelpSite = "https://support.google.com";
// The browser guide of the layout's own browser (Safari's; Firefox's on
// this desktop), and Chrome's.
QString safariGuide();
QString chromeGuide();

struct SettingsShortcut {
    const char* title;
    const char* icon;
    const char* address;
};
// The app-permissions card's four buttons, in order.
QList<SettingsShortcut> permissionShortcuts();

}  // namespace ProtectionPresenter

// The Protection page: runs the read-only audit when the user asks and shows
// one row per safeguard, with the app-permissions and browser-privacy cards
// below. It owns its audit and its state, and uses no state object: leaving
// the page (the detail area destroys it) stops a running audit and its tools,
// and the late snapshot is dropped.
class ProtectionView : public Design::AmbientBackdrop {
    Q_OBJECT
public:
    using Phase = ProtectionPresenter::Phase;

    struct Options {
        // Where addresses open; Workspace::standard() when null.
        Workspace* workspace = nullptr;
    };

    explicit ProtectionView(ProtectionAudit audit, QWidget* parent = nullptr);
    ProtectionView(ProtectionAudit audit, Options options, QWidget* parent = nullptr);
    ~ProtectionView() override;

    Phase phase() const { return phase_; }
    // The last snapshot shown, while complete.
    const std::optional<ProtectionSnapshot>& snapshot() const { return snapshot_; }
    QPushButton* auditButton() const { return auditButton_; }
    // The card of the phase: "protection.idle", "protection.running" or
    // "protection.findings" (with the footnote beside it).
    QWidget* auditContent() const { return content_; }

    // The audit button: starts an audit unless one runs.
    void runAudit();

private:
    void showPhase();
    QWidget* makeIdleCard();
    QWidget* makeRunningCard();
    QWidget* makeFindings(const ProtectionSnapshot& snapshot);
    QWidget* makeFindingRow(const ProtectionFinding& finding, QWidget* parent);
    QWidget* makePermissionsCard();
    QWidget* makeBrowserCard();
    void open(const QString& address);

    ProtectionAudit audit_;
    Workspace& workspace_;
    Phase phase_ = Phase::idle;
    std::optional<ProtectionSnapshot> snapshot_;
    std::optional<std::stop_source> auditStop_;
    quint64 generation_ = 0;
    QPushButton* auditButton_ = nullptr;
    QVBoxLayout* contentSlot_ = nullptr;
    QWidget* content_ = nullptr;
};
