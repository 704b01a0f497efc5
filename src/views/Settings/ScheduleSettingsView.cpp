/*
 * Shows the scheduler's configuration and passes the user's edits back to it, keeping no copy of
 * its own. A control's signal runs change(), which hands the scheduler an edited configuration;
 * the scheduler's configChanged signal leads to redraw(), which sets the controls with their
 * signals blocked. That blocking keeps the two directions from feeding each other.
 */
#include "views/Settings/ScheduleSettingsView.h"

#include "models/Localizable.h"
#include "models/ScheduleConfig.h"
#include "services/SchedulerService/SchedulerService.h"
#include "viewmodels/AppState.h"
#include "views/Settings/SettingsForm.h"
#include "views/design/Components.h"
#include "views/design/Toggles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

using namespace SettingsForm;

namespace {

// Stores the scheduler's whole configuration with one field changed.
void change(SchedulerService& scheduler, const std::function<void(ScheduleConfig&)>& edit)
{
    // Read at the moment of the edit, not when the page was built, so the other fields keep their
    // latest values.
    ScheduleConfig config = scheduler.config();
    edit(config);
    scheduler.setConfig(config);
}

}  // namespace

ScheduleSettingsView::ScheduleSettingsView(AppState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    auto* form = Form::filling(this);
    QVBoxLayout* section = form->addSection(Localizable::tr("Automatic Scanning"));
    SchedulerService& scheduler = state_.scheduler();

    enabled_ = new Design::Switch(Localizable::tr("Enable scheduled scanning"));
    enabled_->setObjectName(QStringLiteral("schedule.enabled"));
    // Capturing the reference is sound after the constructor returns, because it refers to the
    // scheduler itself and not to the local name. The scheduler must outlive the view.
    connect(enabled_, &QAbstractButton::toggled, this,
            [&scheduler](bool on) { change(scheduler, [on](ScheduleConfig& c) { c.isEnabled = on; }); });
    section->addWidget(enabled_);

    // One container for the remaining rows, so redraw() can hide them together.
    details_ = new QWidget;
    details_->setObjectName(QStringLiteral("schedule.details"));
    auto* rows = Design::column(10, details_);
    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(new QLabel(Localizable::tr("Scan interval")));
    intervalRow->addStretch(1);
    interval_ = new QComboBox;
    interval_->setObjectName(QStringLiteral("schedule.interval"));
    for (ScheduleInterval interval : ScheduleIntervals::allCases()) {
        const QString raw = ScheduleIntervals::rawValue(interval);
        interval_->addItem(Localizable::tr(qPrintable(raw)), raw);
    }
    // Connected after the items are added: the first one moves the index from -1 to 0, which would
    // overwrite the stored interval.
    connect(interval_, &QComboBox::currentIndexChanged, this, [&scheduler](int index) {
        if (index >= 0 && index < ScheduleIntervals::allCases().size())
            change(scheduler, [index](ScheduleConfig& c) { c.interval = ScheduleIntervals::allCases().at(index); });
    });
    intervalRow->addWidget(interval_);
    rows->addLayout(intervalRow);
    autoClean_ = new Design::Switch(Localizable::tr("Auto-clean after scan"));
    autoClean_->setObjectName(QStringLiteral("schedule.autoClean"));
    connect(autoClean_, &QAbstractButton::toggled, this,
            [&scheduler](bool on) { change(scheduler, [on](ScheduleConfig& c) { c.autoClean = on; }); });
    rows->addWidget(autoClean_);
    notify_ = new Design::Switch(Localizable::tr("Notify on completion"));
    notify_->setObjectName(QStringLiteral("schedule.notify"));
    connect(notify_, &QAbstractButton::toggled, this,
            [&scheduler](bool on) { change(scheduler, [on](ScheduleConfig& c) { c.notifyOnCompletion = on; }); });
    rows->addWidget(notify_);
    auto* lastRunRow = new QHBoxLayout;
    lastRunRow->addWidget(new QLabel(Localizable::tr("Last run")));
    lastRunRow->addStretch(1);
    lastRun_ = new SecondaryLabel;
    lastRun_->setObjectName(QStringLiteral("schedule.lastRun"));
    lastRunRow->addWidget(lastRun_);
    rows->addLayout(lastRunRow);
    section->addWidget(details_);
    form->finish();

    connect(&scheduler, &SchedulerService::configChanged, this, &ScheduleSettingsView::redraw);
    redraw();
}

// Runs once from the constructor and then after each configChanged, whoever caused the change.
void ScheduleSettingsView::redraw()
{
    const ScheduleConfig& config = state_.scheduler().config();
    // The blockers last until the function returns. Without them a setter could store a
    // configuration in the middle of the redraw and set off another one.
    const QSignalBlocker blockEnabled(enabled_);
    const QSignalBlocker blockInterval(interval_);
    const QSignalBlocker blockAutoClean(autoClean_);
    const QSignalBlocker blockNotify(notify_);
    enabled_->setChecked(config.isEnabled);
    // The position in allCases() is the item's index; for example, the third interval gives 2. An
    // interval not in the list would give -1 and clear the selection.
    interval_->setCurrentIndex(int(ScheduleIntervals::allCases().indexOf(config.interval)));
    autoClean_->setChecked(config.autoClean);
    notify_->setChecked(config.notifyOnCompletion);
    lastRun_->setText(config.formattedLastRun());
    // Switching the schedule off only hides these rows; the interval and the two options keep
    // their values and reappear when it is switched on again.
    details_->setVisible(config.isEnabled);
}
