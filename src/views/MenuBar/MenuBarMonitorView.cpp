/*
 * Builds the panel of the menu-bar monitor and keeps it current from two sources. Samples from the
 * system monitor reach `refreshFigures`, which finds the labels and bars by translated title;
 * changes of the actions model reach `refreshActions`, which updates the buttons and the status
 * line and then asks about a removal the model is holding. The answer goes back to the model,
 * which carries the work itself. The picker writes the preference first and then notifies, so that
 * listeners read the new choice. The free functions format texts and widths without touching a
 * widget.
 */
#include "views/MenuBar/MenuBarMonitorView.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Notifier.h"
#include "platform/PercentFormatter.h"
#include "platform/Preferences.h"
#include "platform/SystemWords.h"
#include "services/SystemMonitor/SystemMonitor.h"
#include "viewmodels/AppState.h"
#include "viewmodels/MenuBar/MenuBarActionsModel.h"
#include "views/MenuBar/MenuBarMetric.h"
#include "views/Shell/WindowOpener.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/Icons.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace MenuBarPanel {

double meterFillWidth(double available, double fraction)
{
    // The finite test comes first because clamp passes NaN through; an infinity also counts as
    // empty, not full.
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // At least 2 points stay filled so that an idle meter still shows its colour. In 200 points,
    // 0.25 fills 50, while 0.001 would fill 0.2 and is raised to 2.
    return std::max(2.0, available * clamped);
}

QString networkDetail(qint64 down, qint64 up)
{
    return QStringLiteral("↓ ") + SystemMonitor::rateText(down) + QStringLiteral("  ↑ ") + SystemMonitor::rateText(up);
}

QString temperatureDetail(std::optional<double> celsius)
{
    // A missing reading shows a dash, which keeps it apart from a real 0.
    if (!celsius)
        return QStringLiteral("—");
    const double rounded = std::round(*celsius);  // halves away from zero
    // Going through an integer also drops the sign of a negative zero: -0.4 rounds to -0.0 and
    // shows as "0°C".
    return QString::number(std::isfinite(rounded) ? qint64(rounded) : 0) + QStringLiteral("°C");
}

QString fanDetail(std::optional<int> rpm)
{
    return rpm ? QString::number(*rpm) + QStringLiteral(" RPM") : QStringLiteral("—");
}

QString quickCleanProgressText(const MenuBarActionsModel::QuickCleanProgress& progress)
{
    using Step = MenuBarActionsModel::QuickCleanProgress::Step;
    if (progress.step == Step::scanning) {
        // The raw value of the category doubles as its translation key. The byte array needs a
        // name of its own, since `constData()` below points into it.
        const QByteArray category = CleaningCategories::rawValue(progress.category).toUtf8();
        // `categoriesDone` counts finished categories, so the one being scanned is the next: with
        // 2 done the text says 3.
        return Localizable::filled(Localizable::tr("Scanning %@ (%lld of %lld)…"),
                                   {Localizable::tr(category.constData()), QString::number(progress.categoriesDone + 1),
                                    QString::number(MenuBarActionsModel::quickCleanCategories().size())});
    }
    // Singular and plural are separate translation keys, both taking the count first and the
    // percentage second, so one argument list serves either.
    return Localizable::filled(progress.itemCount == 1 ? Localizable::tr("Removing %lld item… %@")
                                                       : Localizable::tr("Removing %lld items… %@"),
                               {QString::number(progress.itemCount), PercentFormatter::tenths(progress.fraction)});
}

// Sums the items up by category, one line each with count and total size, so that the user sees
// what goes before agreeing. Two trash items of 3 and 5 MB give a single line with 2 items and
// their 8 MB.
Confirmer::Question quickCleanQuestion(const QList<CleanableItem>& items)
{
    QStringList lines{Localizable::tr("Quick Clean will permanently delete:")};
    bool emptiesTrash = false;
    // The outer loop runs over the categories, so the lines keep that fixed order however the
    // items are sorted. An item of a category outside the list gets no line.
    for (const CleaningCategory category : MenuBarActionsModel::quickCleanCategories()) {
        qsizetype count = 0;
        qint64 bytes = 0;
        for (const CleanableItem& item : items) {
            if (item.category == category) {
                ++count;
                bytes += item.size;
            }
        }
        // A category without items gets no line, and an empty Trash doesn't trigger the warning
        // below.
        if (count == 0)
            continue;
        emptiesTrash = emptiesTrash || category == CleaningCategory::trashBins;
        const QByteArray name = CleaningCategories::rawValue(category).toUtf8();
        lines << Localizable::filled(count == 1 ? Localizable::tr("%@ — %lld item, %@")
                                                : Localizable::tr("%@ — %lld items, %@"),
                                     {Localizable::tr(name.constData()), QString::number(count),
                                      ByteCountFormatter::string(bytes)});
    }
    // The warning goes last, after the totals, and only when at least one item comes from the
    // Trash.
    if (emptiesTrash)
        lines << Localizable::tr("The Trash will be emptied; files in it can't be recovered.");
    return {AppState::cleanConfirmationTitle(items), lines.join(QLatin1Char('\n')),
            Localizable::tr("Delete Permanently"), Localizable::tr("Cancel"), true};
}

}  // namespace MenuBarPanel

namespace {

using Design::TextTone;
using Design::ToneLabel;

// A 6-point capsule track with the fraction filled in a gradient of the tint.
class MeterBar : public QWidget {
public:
    // The fixed height of 6 goes with the corner radius of 3 used in painting: half the height
    // makes the ends round. Change them together.
    MeterBar(Design::AdaptiveColor tint, QWidget* parent) : QWidget(parent), tint_(tint) { setFixedHeight(6); }
    void setFraction(double fraction)
    {
        // Kept as given, even when out of range or NaN; `meterFillWidth` limits it at paint time.
        fraction_ = fraction;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved on each paint rather than stored, so a repaint after a palette change picks up
        // the new colours.
        const Design::Appearance appearance = Design::appearanceOf(palette());
        const QRectF track(0, 0, width(), height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Design::withAlpha(Design::primaryText(appearance), 0.08));
        painter.drawRoundedRect(track, 3, 3);
        const QRectF fill(0, 0, MenuBarPanel::meterFillWidth(width(), fraction_), height());
        // The gradient spans the filled part, not the track, so the fade reaches its lightest at
        // the tip of the bar whatever the fraction.
        QLinearGradient gradient(fill.topLeft(), fill.topRight());
        const QColor colour = tint_.resolve(appearance);
        gradient.setColorAt(0, colour);
        gradient.setColorAt(1, Design::withAlpha(colour, 0.65));
        painter.setBrush(gradient);
        painter.drawRoundedRect(fill, 3, 3);
    }

private:
    Design::AdaptiveColor tint_;
    double fraction_ = 0;
};

ToneLabel* detailLabel(const QString& title, QWidget* parent)
{
    auto* detail = new ToneLabel(QString(), 11, QFont::DemiBold, TextTone::primary(), parent);
    // The name is the only link between a label and its figure: `refreshFigures` and `detailOf`
    // search for this prefix plus the translated title. Two rows whose titles translate alike
    // would share a name, and only the first found would be updated.
    detail->setObjectName(QStringLiteral("menubar.detail.") + title);
    return detail;
}

QHBoxLayout* titledRow(const QString& title, QLabel* detail, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new ToneLabel(title, 11, QFont::Medium, TextTone::secondary(), parent));
    // The stretch takes the spare width, which holds the title at the left and the figure at the
    // right edge as its text changes length.
    row->addStretch(1);
    row->addWidget(detail);
    return row;
}

// The button of a quick action: a spinner while busy, else the symbol.
class ActionButton : public Design::Button {
public:
    ActionButton(const QString& title, const QString& symbol, QWidget* parent)
        : Design::Button(title, {.size = Design::Button::Size::small}, parent), symbol_(symbol)
    {
        setMinimumHeight(26);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        spinner_ = new Design::ActivitySpinner(this);
        spinner_->setFixedSize(12, 12);
        spinner_->hide();
        // The base class was given no symbol, so this first call is what puts it on the button.
        setBusy(false);
    }
    void setBusy(bool busy)
    {
        spinner_->setVisible(busy);
        setSymbol(busy ? QString() : symbol_);
        // The leading spaces make room for the spinner beside the text. Trimming first keeps
        // repeated calls from piling them up: "Free RAM" becomes "    Free RAM" and returns to
        // "Free RAM" when idle.
        setText(busy ? QStringLiteral("    ") + text().trimmed() : text().trimmed());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Design::Button::resizeEvent(event);
        const int textWidth = fontMetrics().horizontalAdvance(text().trimmed());
        // Places the 12-point spinner just left of where the bare text would start if centred.
        // With a width of 100 and a text of 50 the text starts at 25 and the spinner at 11, ending
        // 2 points before it.
        spinner_->move((width() - textWidth) / 2 - 14, (height() - 12) / 2);
    }

private:
    QString symbol_;
    Design::ActivitySpinner* spinner_;
};

}  // namespace

MenuBarMonitorView::MenuBarMonitorView(QWidget* parent) : MenuBarMonitorView(Options{}, parent) {}

// Each option left empty falls back to the shared or standard object. A monitor passed in is held
// by reference and must outlive the panel; the actions model is shared, so a question still open
// can keep it alive.
MenuBarMonitorView::MenuBarMonitorView(Options options, QWidget* parent)
    : QWidget(parent), monitor_(options.monitor ? *options.monitor : SystemMonitor::shared()),
      actions_(options.actions ? std::move(options.actions) : MenuBarActionsModel::make()),
      preferences_(options.preferences ? *options.preferences : Preferences::standard()),
      confirmer_(options.confirmer ? *options.confirmer : Confirmer::standard())
{
    setObjectName(QStringLiteral("menubar.panel"));
    setFixedWidth(panelWidth);
    auto* column = Design::column(12, this, {14, 14, 14, 14});

    auto* header = Design::row(7);
    // Without a program icon the header starts with the title, instead of an empty label that
    // would still take up spacing.
    if (const QIcon program = Design::Icons::program(); !program.isNull()) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("menubar.programIcon"));
        icon->setPixmap(program.pixmap(QSize(18, 18), devicePixelRatioF()));
        header->addWidget(icon);
    }
    header->addWidget(new ToneLabel(Localizable::tr("System Monitor"), 13, QFont::DemiBold, TextTone::primary(), this));
    header->addStretch(1);
    column->addLayout(header);

    auto* meters = Design::column(10);
    struct Meter {
        const char* title;
        Design::AdaptiveColor tint;
    };
    for (const Meter& meter : {Meter{"CPU", Design::Tint::blue}, Meter{"Memory", Design::Tint::purple},
                               Meter{"Disk", Design::Tint::green}}) {
        auto* row = Design::column(4);
        const QString title = Localizable::tr(meter.title);
        row->addLayout(titledRow(title, detailLabel(title, this), this));
        auto* bar = new MeterBar(meter.tint, this);
        // Keyed by the translated title, as the detail label is, so `refreshFigures` must
        // translate the same source word to find the bar.
        meters_.insert(title, bar);
        row->addWidget(bar);
        meters->addLayout(row);
    }
    column->addLayout(meters);
    column->addWidget(new Design::Divider(0, this));

    auto* figures = Design::column(8);
    // These three have no natural full scale to measure against, so they get a text row without a
    // bar.
    for (const char* title : {"Network", "CPU Temp", "Fan"})
        figures->addLayout(titledRow(Localizable::tr(title), detailLabel(Localizable::tr(title), this), this));
    column->addLayout(figures);
    column->addWidget(new Design::Divider(0, this));

    auto* actionsBlock = Design::column(8);
    auto* buttons = Design::row(8);
    freeRam_ = new ActionButton(Localizable::tr("Free RAM"), QStringLiteral("memorychip"), this);
    freeRam_->setObjectName(QStringLiteral("menubar.freeRAM"));
    quickClean_ = new ActionButton(Localizable::tr("Quick Clean"), QStringLiteral("sparkles"), this);
    quickClean_->setObjectName(QStringLiteral("menubar.quickClean"));
    buttons->addWidget(freeRam_);
    buttons->addWidget(quickClean_);
    actionsBlock->addLayout(buttons);
    status_ = new ToneLabel(QString(), 10.5, QFont::Normal, TextTone::secondary(), this);
    status_->setObjectName(QStringLiteral("menubar.status"));
    // Messages and progress texts vary in length; wrapping lets a long one grow downwards within
    // the fixed width.
    status_->setWordWrap(true);
    actionsBlock->addWidget(status_);
    column->addLayout(actionsBlock);
    column->addWidget(new Design::Divider(0, this));

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(new ToneLabel(SystemWords::tr("Menu bar"), 11, QFont::Medium, TextTone::secondary(), this));
    picker_ = new QComboBox(this);
    picker_->setObjectName(QStringLiteral("menubar.metric"));
    struct Option {
        const char* title;
        MenuBarMetric metric;
    };
    for (const Option& option : {Option{"CPU %", MenuBarMetric::cpu}, Option{"Memory %", MenuBarMetric::ram},
                                 Option{"Network speed", MenuBarMetric::net}, Option{"Icon only", MenuBarMetric::none}})
        picker_->addItem(Localizable::tr(option.title), MenuBarMetrics::rawValue(option.metric));
    // A stored value that is none of the four leaves the picker without a choice.
    picker_->setCurrentIndex(
        picker_->findData(preferences_.stringValue(MenuBarMetrics::preferenceKey).value_or(QStringLiteral("cpu"))));
    // `activated` fires only for a choice made by the user, not for the `setCurrentIndex` above,
    // so opening the panel doesn't write the preference.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        // Stored before the signal goes out: the tray controller answers the signal by reading the
        // preference again, and would otherwise redraw the old figure.
        preferences_.setString(MenuBarMetrics::preferenceKey, picker_->itemData(index).toString());
        Q_EMIT Notifier::shared().menuBarMetricChanged();
    });
    pickerRow->addWidget(picker_, 1);
    column->addLayout(pickerRow);
    column->addWidget(new Design::Divider(0, this));

    auto* footer = new QHBoxLayout;
    auto* open = new Design::TintedButton(Localizable::tr("Open Sorvane"), Design::Tint::accent, QString(), this);
    open->setObjectName(QStringLiteral("menubar.open"));
    auto* quit = new Design::Button(Localizable::tr("Quit Sorvane"), this);
    quit->setObjectName(QStringLiteral("menubar.quit"));
    footer->addWidget(open);
    footer->addStretch(1);
    footer->addWidget(quit);
    column->addLayout(footer);
    column->addStretch(1);

    // Both actions are moved into locals and copied into the click handlers, because `options` is
    // gone once the constructor returns.
    std::function<void()> openAction = options.openMainWindow ? std::move(options.openMainWindow)
                                                               : [] { WindowOpener::shared().showMainWindow(); };
    std::function<void()> quitAction = options.quit ? std::move(options.quit) : [] { QCoreApplication::quit(); };
    connect(open, &QPushButton::clicked, this, [openAction] { openAction(); });
    connect(quit, &QPushButton::clicked, this, [quitAction] { quitAction(); });
    connect(freeRam_, &QPushButton::clicked, this, [this] { actions_->freeRAM(); });
    connect(quickClean_, &QPushButton::clicked, this, [this] { actions_->quickClean(); });
    connect(actions_.get(), &MenuBarActionsModel::changed, this, [this] { refreshActions(); });
    connect(&monitor_, &SystemMonitor::changed, this, [this] {
        // A sample can signal several times in a row; the first signal queues one refresh and the
        // rest return here, so the labels are set once with the final figures.
        if (figuresPending_)
            return;
        figuresPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before refreshing, so that a change arriving from here on queues a refresh
            // of its own.
            figuresPending_ = false;
            refreshFigures();
        }, Qt::QueuedConnection);
    });
    // Shows the figures the monitor already has instead of blank labels until the next sample.
    refreshFigures();
    // A shared model may already be busy or waiting for an answer, so its state is taken up at
    // once, including the question before a removal.
    refreshActions();
}

MenuBarMonitorView::~MenuBarMonitorView() = default;

// Expects the title as translated, the form used in the label's name. An unknown title gives an
// empty string, the same as a label without text.
QString MenuBarMonitorView::detailOf(const QString& title) const
{
    const auto* label = findChild<QLabel*>(QStringLiteral("menubar.detail.") + title);
    return label ? label->text() : QString();
}

void MenuBarMonitorView::refreshFigures()
{
    const auto set = [this](const char* title, const QString& text) {
        // A title without a label is skipped silently, so a source word changed here but not in
        // the constructor leaves its row without updates.
        if (auto* label = findChild<QLabel*>(QStringLiteral("menubar.detail.") + Localizable::tr(title)))
            label->setText(text);
    };
    const auto meter = [this](const char* title, double fraction) {
        // The cast is sound because the constructor puts nothing but `MeterBar` objects into
        // `meters_`.
        if (QWidget* bar = meters_.value(Localizable::tr(title)))
            static_cast<MeterBar*>(bar)->setFraction(fraction);
    };
    set("CPU", QString::number(MenuBarMetrics::roundedPercent(monitor_.cpuUsage())) + QLatin1Char('%'));
    meter("CPU", monitor_.cpuUsage());
    set("Memory", ByteCountFormatter::memoryString(monitor_.memoryUsed()) + QStringLiteral(" / ")
                      + ByteCountFormatter::memoryString(monitor_.memoryTotal()));
    meter("Memory", monitor_.memoryFraction());
    set("Disk", ByteCountFormatter::memoryString(monitor_.diskUsed()) + QStringLiteral(" / ")
                    + ByteCountFormatter::memoryString(monitor_.diskTotal()));
    meter("Disk", monitor_.diskFraction());
    set("Network", MenuBarPanel::networkDetail(monitor_.networkDownBytesPerSec(), monitor_.networkUpBytesPerSec()));
    set("CPU Temp", MenuBarPanel::temperatureDetail(monitor_.cpuTemperature()));
    set("Fan", MenuBarPanel::fanDetail(monitor_.fanRPM()));
}

// Runs on each change of the model and redraws everything from its present state, so it doesn't
// matter which change caused the call.
void MenuBarMonitorView::refreshActions()
{
    // Each spinner follows its own action, while both buttons are disabled by the common
    // `isBusy()`: the one at work spins and the other just goes grey. The casts rely on the
    // constructor creating both as `ActionButton`.
    static_cast<ActionButton*>(freeRam_)->setBusy(actions_->isFreeingRAM());
    static_cast<ActionButton*>(quickClean_)->setBusy(actions_->isQuickCleaning());
    freeRam_->setEnabled(!actions_->isBusy());
    quickClean_->setEnabled(!actions_->isBusy());
    // While a Quick Clean runs the line says where it is; afterwards, how it ended.
    const std::optional<MenuBarActionsModel::QuickCleanProgress>& progress = actions_->quickCleanProgress();
    // Progress goes before a message, so a text left from an earlier action can't cover a running
    // one.
    status_->setText(progress ? MenuBarPanel::quickCleanProgressText(*progress)
                              : actions_->statusMessage().value_or(QString()));
    // Hidden when there is nothing to say, so that the empty line takes no room in the column.
    status_->setVisible(progress || actions_->statusMessage());
    askBeforeRemoval();
}

void MenuBarMonitorView::askBeforeRemoval()
{
    const std::optional<QList<CleanableItem>>& pending = actions_->pendingRemoval();
    // The model may signal again while its removal is still waiting, and each signal leads here;
    // `asking_` keeps that to one question at a time.
    if (!pending || asking_)
        return;
    // Set before the popup closes and the question opens, as either may let events through that
    // call this method again.
    asking_ = true;
    // A popup takes every click and key while it is open, so an alert over
    // it could not be answered: the popup closes and the alert stands alone.
    QWidget* parent = this;
    // Only a surrounding popup is closed. A panel that is its own window, or sits in an ordinary
    // one, stays open and becomes the parent of the question.
    if (window() != this && window()->windowType() == Qt::Popup) {
        window()->close();
        // The closed popup is hidden, so the question gets no parent rather than an invisible one.
        parent = nullptr;
    }
    // The model outlives the panel while it waits; the answer goes to it
    // whether or not the panel is still there.
    confirmer_.ask(parent, MenuBarPanel::quickCleanQuestion(*pending),
                   [self = QPointer<MenuBarMonitorView>(this), model = actions_](bool confirmed) {
                       // Cleared before the answer is passed on: should the model respond with
                       // another removal to confirm, a flag still set would swallow that question.
                       if (self)
                           self->asking_ = false;
                       // Refusal is passed on as well, since the model is holding the removal
                       // until it hears either answer.
                       model->answerRemoval(confirmed);
                   });
}
