/*
 * Builds a scrolling page whose content comes from two sources. Facts held by the state object go
 * through refreshFacts(), which throws away the battery and machine cards and builds new ones.
 * Sensor figures come from the monitor: its change signal reaches scheduleSensors(), which queues
 * one refreshSensors() call that rewrites three labels kept for the life of the page. Showing and
 * hiding the page starts and stops sampling under the page's own id, with sampling_ keeping the
 * two calls paired.
 */
#include "views/Hardware/HardwareInfoView.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/SystemWords.h"
#include "services/SystemMonitor/SystemMonitor.h"
#include "viewmodels/AppState.h"
#include "views/Hardware/HardwareInfoText.h"
#include "views/Components/StateWatch.h"
#include "views/design/Components.h"
#include "views/design/PageHeading.h"
#include "views/design/ScrollingPage.h"
#include "views/design/SymbolView.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>

namespace {

using Design::TextTone;
using Design::ToneLabel;

// The caller gets an empty surface and adds to its contentLayout(); the parent given here owns it
// until a layout moves it to another widget.
Design::CardSurface* card(QWidget* parent, int spacing = 16)
{
    auto* surface = new Design::CardSurface({.padding = 18, .cornerRadius = 10}, parent);
    surface->contentLayout()->setSpacing(spacing);
    return surface;
}

QWidget* cardTitle(const QString& title, const QString& symbol, Design::AdaptiveColor tint, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = Design::row(8, row);
    layout->addWidget(new Design::SymbolView(symbol, tint, 16, row), 0, Qt::AlignVCenter);
    layout->addWidget(new ToneLabel(title, 15, QFont::DemiBold, TextTone::primary(), row), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// A label and its value, shown verbatim and selectable.
QWidget* infoRow(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ToneLabel(label, 12.5, QFont::Normal, TextTone::secondary(), row));
    layout->addStretch(1);
    auto* shown = new ToneLabel(value, 12.5, QFont::Medium, TextTone::primary(), row);
    // The name is built from the label as shown, so after translation. valueOf() and
    // makeSensorsCard() find the value by the same string; a changed prefix here must change there
    // too, and two rows with one label would hide the second from a lookup.
    shown->setObjectName(QStringLiteral("hardware.value.") + label);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(shown);
    return row;
}

}  // namespace

HardwareInfoView::HardwareInfoView(AppState& state, QWidget* parent) : HardwareInfoView(state, Options{}, parent) {}

// The monitor is kept as a reference, whether passed in or shared, so it must outlive the page:
// the destructor may still call it.
HardwareInfoView::HardwareInfoView(AppState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state), monitor_(options.monitor ? *options.monitor : SystemMonitor::shared())
{
    setObjectName(QStringLiteral("page.hardware"));
    auto* outer = Design::column(12, this, {28, 20, 28, 0});

    auto* toolbar = new QHBoxLayout;
    toolbar->addWidget(new ToneLabel(Localizable::tr("Battery & Hardware"), 20, QFont::DemiBold, TextTone::primary(), this));
    toolbar->addStretch(1);
    refresh_ = new Design::TintedButton(Localizable::tr("Refresh"), Design::Tint::orange, QStringLiteral("arrow.clockwise"), this);
    refresh_->setObjectName(QStringLiteral("hardware.refresh"));
    connect(refresh_, &QPushButton::clicked, this, [this] { state_.loadHardwareInfo(); });
    toolbar->addWidget(refresh_);
    outer->addLayout(toolbar);

    auto* scroll = Design::pageScrollArea(this);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = Design::column(16, content, {0, 8, 0, 20});

    // Header.
    auto* header = card(content);
    const Design::PageHeading heading = Design::pageHeading(
        Localizable::tr("Battery & Hardware Health"),
        Localizable::tr("A read-only look at your battery condition, machine specs and live sensors. "
                        "Nothing here is changed or removed."),
        {.symbol = QStringLiteral("cpu.fill"),
         .tile = {.tint = Design::Tint::orange, .size = 56, .corner = 14},
         .tileAlignment = Qt::AlignVCenter,
         .titlePoints = 22,
         .titleWeight = QFont::DemiBold,
         .subtitlePoints = 12},
        header);
    // Caps the subtitle at two lines of its own font plus 2 pixels: with a line spacing of 15 that
    // is 32.
    heading.subtitle->setMaximumHeight(heading.subtitle->fontMetrics().lineSpacing() * 2 + 2);
    header->contentLayout()->addLayout(heading.row);
    column->addWidget(header);

    // Battery and machine, rebuilt as the state object's facts change.
    facts_ = Design::column(16);
    // The nested layout holds the place between the header and the sensors card. Cards rebuilt
    // later are appended to it and so never land below the sensors.
    column->addLayout(facts_);

    column->addWidget(makeSensorsCard());
    column->addStretch(1);
    scroll->setWidget(content);
    // The backdrop shows through (setWidget turns filling on).
    content->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // A change to any of these three fields can alter which cards are shown or whether Refresh is
    // enabled, and refreshFacts() works out all of that from the current state.
    new StateWatch(state_,
                   {AppState::Field::batteryInfo, AppState::Field::machineInfo, AppState::Field::isLoadingHardware},
                   [this] { refreshFacts(); }, this);
    connect(&monitor_, &SystemMonitor::changed, this, [this] { scheduleSensors(); });
    // Both calls fill the page with what is known already, without waiting for a change. They must
    // come after the layout, the button and the sensors card exist, because they use those
    // pointers unchecked.
    refreshFacts();
    refreshSensors();
}

// A page destroyed while shown still has its sampling request open. The base destructor cannot
// close it through hideEvent(), since virtual calls no longer reach this class by then.
HardwareInfoView::~HardwareInfoView()
{
    if (sampling_)
        monitor_.stop(owner_);
}

// Searches all descendants, so it finds rows in whichever cards exist now. The label must be the
// translated text. The result for a battery or machine row is valid only until the next
// refreshFacts(), which deletes those cards.
QLabel* HardwareInfoView::valueOf(const QString& label) const
{
    return findChild<QLabel*>(QStringLiteral("hardware.value.") + label);
}

void HardwareInfoView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. hideEvent() skips them as well, so sampling runs on through minimizing and is not
    // started twice.
    if (event->spontaneous())
        return;
    if (!sampling_) {
        sampling_ = true;
        monitor_.start(owner_, 2.0);
    }
    // Facts already present are shown again without a new read; the Refresh button is the way to
    // renew them.
    if (!state_.machineInfo())
        state_.loadHardwareInfo();
}

void HardwareInfoView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The sampling_ test keeps stop() from being called without a start() before it, as a widget
    // can get a hide event while no sampling is on.
    if (event->spontaneous() || !sampling_)
        return;
    sampling_ = false;
    monitor_.stop(owner_);
}

// Rebuilds the cards from scratch rather than updating labels, since rows can come and go with the
// facts. The battery or no-battery card is added first, so it stays above the machine card.
void HardwareInfoView::refreshFacts()
{
    // Deleted at once, not with deleteLater(): a deleted widget leaves its layout and its parent
    // immediately, so old and new cards are never on screen together and valueOf() cannot find a
    // stale label.
    for (QWidget* old : {batteryCard_, noBatteryCard_, machineCard_}) {
        if (old)
            delete old;
    }
    batteryCard_ = noBatteryCard_ = machineCard_ = nullptr;
    // The button is off during a load, so clicks cannot ask for a second one meanwhile.
    refresh_->setEnabled(!state_.isLoadingHardware());

    if (state_.batteryInfo()) {
        batteryCard_ = makeBatteryCard();
        facts_->addWidget(batteryCard_);
        // A child added to a parent that is already visible stays hidden until it is shown. Before
        // the page itself is visible, this only marks the card to appear along with it.
        batteryCard_->show();
    } else if (!state_.isLoadingHardware()) {
        // With no battery facts and a load still running, neither card is shown, so the page does
        // not claim a missing battery before the answer is in.
        noBatteryCard_ = makeNoBatteryCard();
        facts_->addWidget(noBatteryCard_);
        noBatteryCard_->show();
    }
    if (state_.machineInfo()) {
        machineCard_ = makeMachineCard();
        facts_->addWidget(machineCard_);
        machineCard_->show();
    }
}

// Call only when batteryInfo() is set, as refreshFacts() checks; it is dereferenced here without a
// test. The tint from the health figure colours both the title symbol and the large number.
QWidget* HardwareInfoView::makeBatteryCard()
{
    const BatteryInfo& battery = *state_.batteryInfo();
    const Design::AdaptiveColor tint = HardwareInfoText::healthTint(battery.healthPercent);
    auto* surface = card(this);
    surface->setObjectName(QStringLiteral("hardware.battery"));
    surface->contentLayout()->addWidget(cardTitle(Localizable::tr("Battery"), QStringLiteral("battery.100"), tint, surface));

    auto* row = Design::row(24);
    auto* figure = Design::column(2);
    auto* health = new ToneLabel(HardwareInfoText::healthText(battery.healthPercent), 44, QFont::Bold,
                                 TextTone::of(tint), surface);
    health->setObjectName(QStringLiteral("hardware.health"));
    figure->addWidget(health);
    figure->addWidget(new ToneLabel(Localizable::tr("Battery Health"), 11.5, QFont::Normal, TextTone::secondary(), surface));
    figure->addStretch(1);
    row->addLayout(figure);

    auto* rows = Design::column(8);
    const QString dash = QStringLiteral("—");
    rows->addWidget(infoRow(Localizable::tr("Condition"), battery.condition, surface));
    // The test is for presence, not for the value: a count of 0 is shown as "0", and only an
    // unknown count gives the dash. Charge below works the same way.
    rows->addWidget(infoRow(Localizable::tr("Cycle Count"), battery.cycleCount ? QString::number(*battery.cycleCount) : dash, surface));
    rows->addWidget(infoRow(Localizable::tr("Charge"),
                            battery.chargePercent ? QString::number(*battery.chargePercent) + QLatin1Char('%') : dash,
                            surface));
    rows->addWidget(infoRow(Localizable::tr("Status"), HardwareInfoText::chargingStatus(battery), surface));
    rows->addWidget(infoRow(Localizable::tr("Time Remaining"), HardwareInfoText::timeRemainingText(battery.timeRemainingMinutes), surface));
    row->addLayout(rows, 1);
    surface->contentLayout()->addLayout(row);
    return surface;
}

QWidget* HardwareInfoView::makeNoBatteryCard()
{
    auto* surface = card(this);
    surface->setObjectName(QStringLiteral("hardware.noBattery"));
    auto* row = Design::row(12);
    row->addWidget(new Design::IconTile(QStringLiteral("bolt.slash.fill"), {.tint = Design::Tint::purple, .size = 32, .corner = 8}, surface),
                   0, Qt::AlignVCenter);
    auto* text = Design::column(2);
    text->addWidget(new ToneLabel(Localizable::tr("No Battery"), 14, QFont::DemiBold, TextTone::primary(), surface));
    text->addWidget(new ToneLabel(SystemWords::tr("This Mac has no internal battery."), 11.5, QFont::Normal, TextTone::secondary(), surface));
    row->addLayout(text, 1);
    surface->contentLayout()->addLayout(row);
    return surface;
}

// Needs machineInfo() to be set, like makeBatteryCard() needs its battery. The uptime is the one
// stored with the facts, so it stands still until they are read again.
QWidget* HardwareInfoView::makeMachineCard()
{
    const MachineInfo& machine = *state_.machineInfo();
    auto* surface = card(this);
    surface->setObjectName(QStringLiteral("hardware.machine"));
    surface->contentLayout()->addWidget(cardTitle(Localizable::tr("Machine"), QStringLiteral("desktopcomputer"), Design::Tint::blue, surface));
    auto* rows = Design::column(8);
    rows->addWidget(infoRow(Localizable::tr("Chip"), machine.chip, surface));
    rows->addWidget(infoRow(Localizable::tr("Cores"), QString::number(machine.coreCount), surface));
    rows->addWidget(infoRow(Localizable::tr("Memory"), ByteCountFormatter::memoryString(machine.totalRAM), surface));
    rows->addWidget(infoRow(Localizable::tr("Model"), machine.modelIdentifier, surface));
    rows->addWidget(infoRow(SystemWords::tr("macOS"), HardwareInfoText::systemText(machine), surface));
    rows->addWidget(infoRow(Localizable::tr("Uptime"), HardwareInfoText::uptimeText(machine.uptime), surface));
    rows->addWidget(infoRow(Localizable::tr("Storage"), HardwareInfoText::storageText(machine), surface));
    // Without a serial the whole row is left out instead of showing a dash, and valueOf() returns
    // null for it.
    if (machine.serial)
        rows->addWidget(infoRow(Localizable::tr("Serial"), *machine.serial, surface));
    surface->contentLayout()->addLayout(rows);
    return surface;
}

// Built once by the constructor and not touched by refreshFacts(), so the three label pointers
// taken here stay valid while the page lives. The values start empty and refreshSensors() fills
// them.
QWidget* HardwareInfoView::makeSensorsCard()
{
    auto* surface = card(this);
    surface->setObjectName(QStringLiteral("hardware.sensors"));
    surface->contentLayout()->addWidget(
        cardTitle(Localizable::tr("Live Sensors"), QStringLiteral("gauge.with.dots.needle.67percent"), Design::Tint::cyan, surface));
    auto* rows = Design::column(8);
    rows->addWidget(infoRow(Localizable::tr("CPU Load"), QString(), surface));
    rows->addWidget(infoRow(Localizable::tr("CPU Temperature"), QString(), surface));
    rows->addWidget(infoRow(Localizable::tr("Fan Speed"), QString(), surface));
    surface->contentLayout()->addLayout(rows);
    auto* note = new ToneLabel(SystemWords::tr("Temperature and fan readings come from the SMC and are unavailable on many Apple "
                                  "Silicon Macs (shown as —)."),
                               11, QFont::Normal, TextTone::tertiary(), surface);
    note->setWordWrap(true);
    surface->contentLayout()->addWidget(note);
    // The lookup works before the page is assembled because each row was created as a child of
    // this surface. It needs the same translated label as the row above; a mismatch would leave a
    // null pointer for refreshSensors().
    cpuLoad_ = surface->findChild<QLabel*>(QStringLiteral("hardware.value.") + Localizable::tr("CPU Load"));
    temperature_ = surface->findChild<QLabel*>(QStringLiteral("hardware.value.") + Localizable::tr("CPU Temperature"));
    fan_ = surface->findChild<QLabel*>(QStringLiteral("hardware.value.") + Localizable::tr("Fan Speed"));
    return surface;
}

// If one sample signals three changes in a row, the first queues a refresh and the other two
// return early.
void HardwareInfoView::scheduleSensors()
{
    // A sample assigns every figure; the rows are redrawn once for all.
    if (sensorsPending_)
        return;
    sensorsPending_ = true;
    // The queued call runs once control is back in the event loop, and Qt drops it if the page is
    // destroyed first. The flag is cleared before the refresh, so a change arriving later queues a
    // new one.
    QMetaObject::invokeMethod(this, [this] {
        sensorsPending_ = false;
        refreshSensors();
    }, Qt::QueuedConnection);
}

// Reads the monitor's current figures instead of taking them from the signal, so skipped signals
// lose nothing. An absent temperature or fan speed becomes a dash.
void HardwareInfoView::refreshSensors()
{
    cpuLoad_->setText(HardwareInfoText::loadText(monitor_.cpuUsage()));
    temperature_->setText(HardwareInfoText::temperatureText(monitor_.cpuTemperature()));
    fan_->setText(HardwareInfoText::fanText(monitor_.fanRPM()));
}
