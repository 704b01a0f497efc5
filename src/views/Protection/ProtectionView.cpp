/*
 * Shows the protection page and runs its audit. ProtectionPresenter turns checks, statuses and
 * phases into words, symbols, colours and addresses; the view arranges them. `phase_` drives the
 * changing part: runAudit() sets it to running and starts the audit with a stop token, the answer
 * stores `snapshot_` and sets it to complete, and showPhase() after each change redoes the button
 * and the one widget in `contentSlot_`. The snapshot must be stored before the complete phase is
 * shown, since the findings are read from it. The permission and browser cards are built once, and
 * the buttons that lead out of the page go through open().
 */
#include "views/Protection/ProtectionView.h"

#include "models/CaseTable.h"
#include "models/Localizable.h"
#include "platform/Continuations.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemWords.h"
#include "platform/Workspace.h"
#include "views/design/DisabledButton.h"
#include "views/design/ActivitySpinner.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/FocusRing.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"
#include "views/design/PageHeading.h"
#include "views/design/ScrollingPage.h"
#include "views/design/SymbolView.h"
#include "views/design/ToneLabel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace ProtectionPresenter {

namespace {

// What the page says about each check.
struct CheckFacts {
    ProtectionCheck value;
    const char* title;
    const char* actionTitle;
    // Where the row's button leads: a settings pane, or else a page on the
    // system maker's support site.
    const char* settingsPane;
    // Set in place of `settingsPane`: each row of the table fills exactly one of the two. It is a
    // path that destination() appends to the support site's address, so it begins with a slash.
    const char* supportPage;
};

// The texts are only marked for translation here, as a constant table cannot call the translator;
// the functions below translate them at each call. title(), actionTitle() and destination() all
// look up this table, so a new check needs a row with one of the two destinations filled.
constexpr CheckFacts checkFacts[] = {
    {ProtectionCheck::gatekeeper, QT_TRANSLATE_NOOP("Localizable", "Gatekeeper"),
     QT_TRANSLATE_NOOP("Localizable", "Security Settings"), "x-apple.systempreferences:com.apple.preference.security",
     nullptr},
    {ProtectionCheck::fileVault, QT_TRANSLATE_NOOP("Localizable", "FileVault"),
     QT_TRANSLATE_NOOP("Localizable", "FileVault Settings"),
     "x-apple.systempreferences:com.apple.preference.security?FileVault", nullptr},
    {ProtectionCheck::firewall, QT_TRANSLATE_NOOP("Localizable", "Application Firewall"),
     QT_TRANSLATE_NOOP("Localizable", "Firewall Settings"),
     "x-apple.systempreferences:com.apple.Network-Settings.extension?Firewall", nullptr},
    {ProtectionCheck::systemIntegrityProtection, QT_TRANSLATE_NOOP("Localizable", "System Integrity Protection"),
     QT_TRANSLATE_NOOP("Localizable", "Apple Guide"), nullptr, "/guide/security/secb7ea06b49/web"},
    {ProtectionCheck::xProtect, QT_TRANSLATE_NOOP("Localizable", "XProtect"),
     QT_TRANSLATE_NOOP("Localizable", "Software Update"),
     "x-apple.systempreferences:com.apple.Software-Update-Settings.extension", nullptr},
};

// How each status shows: its words, the row's symbol, the chip's symbol and
// the colour of both.
struct StatusLook {
    ProtectionStatus value;
    const char* label;
    const char* rowIcon;
    const char* chipIcon;
    // Empty for a status without a colour of its own: the row's symbol then takes the secondary
    // text tone and the chip the neutral tint.
    std::optional<Design::AdaptiveColor> tint;
};

// Only on and off carry a colour, so an unconfirmed or absent safeguard shows neither as a pass
// nor as a warning. label(), rowIcon(), chipIcon() and tint() look up this table, so a new status
// needs a row.
constexpr StatusLook statusLooks[] = {
    {ProtectionStatus::enabled, QT_TRANSLATE_NOOP("Localizable", "On"), "checkmark.circle.fill", "checkmark",
     Design::Tint::green},
    {ProtectionStatus::disabled, QT_TRANSLATE_NOOP("Localizable", "Off"), "exclamationmark.circle.fill",
     "exclamationmark", Design::Tint::orange},
    {ProtectionStatus::unknown, QT_TRANSLATE_NOOP("Localizable", "Unknown"), "questionmark.circle.fill",
     "questionmark", std::nullopt},
    {ProtectionStatus::notAvailable, QT_TRANSLATE_NOOP("Localizable", "Not on this system"), "minus.circle.fill",
     "minus", std::nullopt},
};

}  // namespace

QString title(ProtectionCheck check)
{
    return SystemWords::tr(CaseTable::row(checkFacts, check).title);
}

QString actionTitle(ProtectionCheck check)
{
    return SystemWords::tr(CaseTable::row(checkFacts, check).actionTitle);
}

// Goes by the address's prefix alone. An empty result means nothing is known to stand in the way,
// which is the answer for web addresses on every system and for settings panes off the desktop.
std::optional<QString> unopenableReason(const QString& address)
{
    // The desktop has no settings panes of that system (Workspace opens
    // none); web pages open in the browser.
    if (PlatformLayout::isDesktop() && address.startsWith(QLatin1String("x-apple.systempreferences:")))
        return Localizable::tr("There are no System Settings on this system.");
    return std::nullopt;
}

QString destination(ProtectionCheck check)
{
    const CheckFacts& facts = CaseTable::row(checkFacts, check);
    // The support page has to be tested first, since `settingsPane` is null in the row that has
    // one. Only System Integrity Protection takes this branch, so it is the one check whose button
    // leads to a web page.
    if (facts.supportPage)
        return QLatin1String(systemSupportSite) + QLatin1String(facts.supportPage);
    return QLatin1String(facts.settingsPane);
}

QString label(ProtectionStatus status, ProtectionCheck check)
{
    // XProtect reads "Installed" instead of "On" when enabled; its other statuses take the table's
    // words like those of any check. The chip's symbol and colour do not change with the wording.
    if (status == ProtectionStatus::enabled && check == ProtectionCheck::xProtect)
        return Localizable::tr("Installed");
    return Localizable::tr(CaseTable::row(statusLooks, status).label);
}

QString rowIcon(ProtectionStatus status)
{
    return QLatin1String(CaseTable::row(statusLooks, status).rowIcon);
}

QString chipIcon(ProtectionStatus status)
{
    return QLatin1String(CaseTable::row(statusLooks, status).chipIcon);
}

std::optional<Design::AdaptiveColor> tint(ProtectionStatus status)
{
    return CaseTable::row(statusLooks, status).tint;
}

QString auditButtonTitle(Phase phase)
{
    switch (phase) {
    case Phase::idle:
        return Localizable::tr("Run audit");
    case Phase::running:
        return Localizable::tr("Checking");
    case Phase::complete:
        return Localizable::tr("Check again");
    }
    // Reached only by a value outside the three cases. The switch has no default, so a compiler
    // can warn when a phase is added without a title.
    return {};
}

namespace {

// The locale's long date without the weekday, its month names abbreviated:
// "MMM d, yyyy", "d. MMM yyyy", …
QString abbreviatedDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Takes the weekday with the comma or dot after it, or, where it ends the format, with the
    // comma before it. "dddd, MMMM d, yyyy" loses "dddd, " and, after the month is shortened,
    // gives "MMM d, yyyy"; "yyyy MMMM d, dddd" gives "yyyy MMM d". Four d's are required, so the
    // single "d" of the day stays.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,]?\\s*d{4}"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// The locale's short time without seconds: "h:mm AP", "HH:mm", …
QString shortTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Takes the colon or dot before the seconds along with them, so "HH:mm:ss" becomes "HH:mm"
    // with no separator left at the end. A format without an "s" comes out unchanged.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    format.remove(seconds);
    return format;
}

}  // namespace

QString footnote(const QDateTime& checkedAt, const QLocale& locale)
{
    // Converted once, before it is split: a date taken from the unconverted value could name the
    // day before or after the one the local time belongs to.
    const QDateTime local = checkedAt.toLocalTime();
    const QString when = locale.toString(local.date(), abbreviatedDateFormat(locale)) + QLatin1Char(' ')
                         + locale.toString(local.time(), shortTimeFormat(locale));
    return Localizable::tr("Checked %@. Unknown means the setting could not be confirmed.")
        .replace(QStringLiteral("%@"), when);
}

QString safariGuide()
{
    // On the desktop the guide is Firefox's page on tracking protection, whatever the function's
    // name says. The link asks for the address at the click, not when it is built.
    if (PlatformLayout::isDesktop())
        return QStringLiteral("https://support.mozilla.org/kb/enhanced-tracking-protection-firefox-desktop");
    return QLatin1String(systemSupportSite) + QStringLiteral("/guide/safari/sfri35610/mac");
}

QString chromeGuide()
{
    return QLatin1String(browserHelpSite) + QStringLiteral("/chrome/answer/17561599?hl=en");
}

// The titles are English keys with two uses: the card translates them for the buttons and puts
// them untranslated into the object names, as in "protection.permission.Camera". Rewording one
// therefore renames its button too. All four addresses are settings panes, so on the desktop all
// four buttons are disabled.
QList<SettingsShortcut> permissionShortcuts()
{
    return {
        {QT_TRANSLATE_NOOP("Localizable", "Full Disk Access"), "externaldrive.badge.person.crop",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"},
        {QT_TRANSLATE_NOOP("Localizable", "Location"), "location",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_LocationServices"},
        {QT_TRANSLATE_NOOP("Localizable", "Camera"), "video",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"},
        {QT_TRANSLATE_NOOP("Localizable", "Microphone"), "mic",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"},
    };
}

}  // namespace ProtectionPresenter

namespace {

using namespace Design;

// The audit button: a capsule of the accent fading to 0.82 towards the
// bottom, white text after the shield symbol, or after a turning indicator
// while the audit runs.
class AuditButton : public Design::Button {
public:
    // Starts without a text; the view's showPhase() sets the first title before the page is shown.
    explicit AuditButton(QWidget* parent)
        : Design::Button(QString(), {.style = Button::Style::prominent}, parent), ticks_(this)
    {
        setFont(Design::font(13, QFont::DemiBold));
    }

    // Changes only the indicator. The title and the enabled state belong to the same change of
    // phase but are set separately by showPhase().
    void setBusy(bool busy)
    {
        busy_ = busy;
        if (busy_)
            ticks_.start();
        else
            ticks_.stop();
        updateGeometry();
        update();
    }
    bool isBusy() const { return busy_; }

    // Adds up the padding, the 14 wide symbol, a gap of 8 and the text; paintEvent() places its
    // content by the same sum, so the two must change together. Rounding to whole pixels can drop
    // a fraction, for example 120.4 to 120, and the extra pixel on the right makes up for it so
    // that the last letter is not cut.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const QMarginsF padding = glowButtonPadding(false);
        return QSizeF(padding.left() + symbolSize + 8 + metrics.horizontalAdvance(text()) + padding.right(),
                      padding.top() + std::max(metrics.height(), double(symbolSize)) + padding.bottom())
            .toSize()
            .grownBy(QMargins(0, 0, 1, 0));
    }
    // The same as the preferred size, so a narrow page does not squeeze the button until its title
    // is cut off.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The button is disabled while the audit runs, so the turning indicator and "Checking" are
        // drawn at the 0.55.
        painter.setOpacity(isEnabled() ? glowButtonOpacity(isDown()) : 0.55);
        const Appearance appearance = appearanceOf(palette());
        const QRectF capsule(rect());
        const double radius = capsule.height() / 2;
        QLinearGradient gradient(capsule.topLeft(), capsule.bottomLeft());
        gradient.setColorAt(0, Tint::accent.resolve(appearance));
        gradient.setColorAt(1, Tint::accent.withOpacity(0.82, appearance));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(capsule, radius, radius);

        const QFontMetricsF metrics(font());
        // Symbol, gap and text are centred as one block. In a button 140 wide with a text of 70
        // the block is 92, so the symbol starts at 24 and the text at 46.
        const double content = symbolSize + 8 + metrics.horizontalAdvance(text());
        double x = (width() - content) / 2;
        const QRectF symbol(x, (height() - symbolSize) / 2.0, symbolSize, symbolSize);
        // The indicator is centred in the box the shield would fill, so the text does not move
        // aside for it.
        if (busy_)
            ticks_.paint(painter, symbol.center(), Qt::white);
        else
            Icons::paint(painter, symbol, QStringLiteral("checkmark.shield"), Qt::white);
        x += symbolSize + 8;
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (showsFocusRing(this)) {
            // Back to full opacity, or the focus ring would fade along with a pressed button.
            painter.setOpacity(1);
            paintFocusRing(painter, capsule, radius, appearance);
        }
    }

private:
    static constexpr int symbolSize = 14;

    TurningTicks ticks_;
    bool busy_ = false;
};

// A borderless button in the link colour with a symbol after its text.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& text, QString symbol, QWidget* parent) : QAbstractButton(parent), symbol_(std::move(symbol))
    {
        setText(text);
        setFont(Design::font(12));
        setCursor(Qt::PointingHandCursor);
        // Fixed in both directions, so the row cannot stretch the link and make empty space beside
        // it clickable.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The text, a gap of 4, the symbol's 12 and 1 spare pixel. A text 100 wide asks for 117, and
    // paintEvent() draws the symbol from 104 to 116.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return QSizeF(metrics.horizontalAdvance(text()) + 4 + 12 + 1, std::max(metrics.height(), 12.0) + 4).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved at every paint, so the link follows a change between light and dark appearance.
        QColor colour = Tint::blue.resolve(appearanceOf(palette()));
        if (isDown())
            colour = withAlpha(colour, 0.7);
        const QFontMetricsF metrics(font());
        const double textWidth = metrics.horizontalAdvance(text());
        painter.setPen(colour);
        painter.setFont(font());
        painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        Icons::paint(painter, QRectF(textWidth + 4, (height() - 12) / 2.0, 12, 12), symbol_, colour);
    }

private:
    QString symbol_;
};

// A button whose destination this system cannot open stays in place,
// disabled, and says why.
void disableWhereUnopenable(QPushButton* button, const QString& address)
{
    // Leaves the button alone when the address can be opened; makeFindingRow() relies on this when
    // it asks afterwards whether the button is still enabled.
    const std::optional<QString> reason = ProtectionPresenter::unopenableReason(address);
    if (!reason)
        return;
    Design::disableBecause(*button, *reason);
}

ToneLabel* secondary(const QString& text, double points, QWidget* parent, bool wraps = false)
{
    auto* label = new ToneLabel(text, points, QFont::Normal, TextTone::secondary(), parent);
    label->setWordWrap(wraps);
    return label;
}

// A flat card that opens with a symbol tile beside a title and its
// description; the card's controls go below.
struct Topic {
    // Becomes the card's object name; it is not shown.
    QString name;
    QString symbol;
    AdaptiveColor tint;
    QString title;
    QString description;
    // Goes with `wraps`: the card with a one-line description centres the tile beside its texts,
    // the one with a wrapping description keeps the tile at the top, next to the title.
    Qt::Alignment tileAlignment;
    int textSpacing;
    bool wraps;
};

// The card is made without a parent and gets one when the constructor adds it to the page's
// layout. Callers append their controls to contentLayout(), which places them below the heading.
CardSurface* topicCard(const Topic& topic)
{
    auto* card = new CardSurface({.padding = 18, .elevation = CardElevation::flat, .cornerRadius = 10});
    card->setObjectName(topic.name);
    card->contentLayout()->setSpacing(14);
    auto* top = row(10);
    top->addWidget(new IconTile(topic.symbol, {.tint = topic.tint, .size = 31, .corner = 8}, card), 0,
                   topic.tileAlignment);
    auto* texts = column(topic.textSpacing);
    texts->addWidget(new ToneLabel(topic.title, 15, QFont::DemiBold, TextTone::primary(), card));
    texts->addWidget(secondary(topic.description, 11.5, card, topic.wraps));
    top->addLayout(texts, 1);
    card->contentLayout()->addLayout(top);
    return card;
}

}  // namespace

ProtectionView::ProtectionView(ProtectionAudit audit, QWidget* parent)
    : ProtectionView(std::move(audit), Options{}, parent)
{
}

// A null workspace in the options stands for the standard one.
ProtectionView::ProtectionView(ProtectionAudit audit, Options options, QWidget* parent)
    : Design::AmbientBackdrop(parent), audit_(std::move(audit)),
      workspace_(options.workspace ? *options.workspace : Workspace::standard())
{
    setObjectName(QStringLiteral("page.protection"));
    setWindowTitle(Localizable::tr("Protection"));
    auto* scroll = pageScrollArea(this);
    column(0, this)->addWidget(scroll);
    // 920 for the content plus the margin of 24 on either side, 968 in all. The margins are set
    // just below, and a change to them has to be made here too.
    auto* page = scrollingColumn(scroll, {.maximumWidth = 920 + 2 * 24});

    auto* sections = column(14, page);
    sections->setContentsMargins(24, 24, 24, 24);

    // Header.
    const PageHeading heading = pageHeading(
        Localizable::tr("Protection"),
        SystemWords::tr("Review the macOS safeguards that protect apps, disks, network access, and system files."),
        {.spacing = 24, .textSpacing = 7, .titlePoints = 28}, page);
    heading.title->setObjectName(QStringLiteral("protection.title"));
    heading.subtitle->setObjectName(QStringLiteral("protection.subtitle"));
    QHBoxLayout* header = heading.row;
    header->addSpacing(20);
    auto* button = new AuditButton(page);
    auditButton_ = button;
    auditButton_->setObjectName(QStringLiteral("protection.audit"));
    connect(auditButton_, &QPushButton::clicked, this, [this] { runAudit(); });
    header->addWidget(auditButton_, 0, Qt::AlignTop);
    sections->addLayout(header);

    // Holds the one widget that depends on the phase. Since it has its own place in the column,
    // showPhase() can swap that widget while the cards below stay where they are.
    contentSlot_ = column(0);
    sections->addLayout(contentSlot_);
    sections->addWidget(makePermissionsCard());
    sections->addWidget(makeBrowserCard());
    sections->addStretch(1);

    // Comes last because it needs `auditButton_` and `contentSlot_`; it gives the button its first
    // title and the slot its first card.
    showPhase();
}

// `auditStop_` is set from the start of an audit until its result is taken, so there is nothing to
// stop on a page that is idle or complete. The request does not wait for the audit to end.
ProtectionView::~ProtectionView()
{
    // Leaving the page stops the audit and its tools; its snapshot is dropped.
    if (auditStop_)
        auditStop_->request_stop();
}

// Starts an audit and returns at once; the result arrives in the continuation below. A call while
// one is running does nothing, so a second call neither restarts it nor queues another.
void ProtectionView::runAudit()
{
    if (phase_ == Phase::running)
        return;
    if (auditStop_)
        auditStop_->request_stop();
    // A stop source cannot be rearmed once stop has been requested, so each audit gets a new one.
    auditStop_.emplace();
    // Numbers the audits so that a late answer can be told from the current one: if audit 1
    // answers after audit 2 has started, its 1 no longer equals `generation_`, which is 2, and the
    // answer is dropped.
    const quint64 generation = ++generation_;
    phase_ = Phase::running;
    // The running state is shown before the audit is started, so an answer that came back at once
    // would replace it and not be overwritten by it.
    showPhase();
    Continuations::whenFinished(audit_.start(auditStop_->get_token()), this,
                                [this, generation](std::optional<ProtectionSnapshot> snapshot) {
                                    if (generation != generation_ || !snapshot)
                                        return;
                                    // From here no stop can be requested for this audit, neither
                                    // by the next run nor by the destructor.
                                    auditStop_.reset();
                                    // Stored before the phase changes: showPhase() dereferences
                                    // `snapshot_` in the complete phase.
                                    snapshot_ = std::move(*snapshot);
                                    phase_ = Phase::complete;
                                    showPhase();
                                });
}

// Brings the button and the slot in line with `phase_`, and has to be called after every change of
// it. The content is built anew each time, not updated, so no card needs to know how to turn into
// another.
void ProtectionView::showPhase()
{
    // The cast holds because the constructor stores nothing but an AuditButton here.
    auto* button = static_cast<AuditButton*>(auditButton_);
    const QString buttonTitle = ProtectionPresenter::auditButtonTitle(phase_);
    button->setText(buttonTitle);
    button->setAccessibleName(buttonTitle);
    button->setBusy(phase_ == Phase::running);
    button->setEnabled(phase_ != Phase::running);

    if (content_) {
        contentSlot_->removeWidget(content_);
        // Deletion waits for the event loop. Taken out of the layout but not hidden, the old card
        // could still be painted over the new one until then.
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    switch (phase_) {
    case Phase::idle:
        content_ = makeIdleCard();
        break;
    case Phase::running:
        content_ = makeRunningCard();
        break;
    case Phase::complete:
        content_ = makeFindings(*snapshot_);
        break;
    }
    // The three makers return widgets without a parent; adding them to the slot hands them to the
    // page.
    contentSlot_->addWidget(content_);
    if (phase_ == Phase::complete) {
        // The results fade in with the gentle spring; at once under Reduce Motion.
        auto* effect = new QGraphicsOpacityEffect(content_);
        // Transparent from the start, so the results cannot flash at full strength before the
        // first step of the fade.
        effect->setOpacity(0);
        content_->setGraphicsEffect(effect);
        // A child of the content, so an audit started during the fade removes the animation
        // together with the card it fades.
        auto* fade = new QPropertyAnimation(effect, "opacity", content_);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(MotionTokens::gentle.durationMs());
        fade->setEasingCurve(MotionTokens::gentle.easingCurve());
        // The callback keeps this widget and not `content_`, which may point to another card by
        // the time the fade ends. Clearing the effect deletes it and lets the card paint directly
        // again instead of through an off-screen image.
        QWidget* shown = content_;
        connect(fade, &QAbstractAnimation::finished, shown, [shown] { shown->setGraphicsEffect(nullptr); });
        Motion::start(*fade);
        // An animation that is already stopped here may not report its end any more, and the
        // results would then stay at opacity 0.
        if (fade->state() == QAbstractAnimation::Stopped)
            shown->setGraphicsEffect(nullptr);
    }
}

QWidget* ProtectionView::makeIdleCard()
{
    auto* card = new CardSurface({.padding = 22, .elevation = CardElevation::standard, .tint = Tint::accent,
                                  .cornerRadius = 10});
    card->setObjectName(QStringLiteral("protection.idle"));
    auto* line = row(18);
    line->addWidget(new IconTile(QStringLiteral("shield.checkered"), {.tint = Tint::accent, .size = 44, .corner = 12},
                                 card),
                    0, Qt::AlignVCenter);
    auto* texts = column(6);
    texts->addWidget(new ToneLabel(Localizable::tr("Check built-in safeguards"), 17, QFont::DemiBold,
                                   TextTone::primary(), card));
    texts->addWidget(secondary(SystemWords::tr("The audit reads current settings and does not change your Mac. It is a "
                                               "configuration review, not a malware scan."),
                               12.5, card, true));
    // The texts take all the width the tile leaves, and the description wraps within it.
    line->addLayout(texts, 1);
    card->contentLayout()->addLayout(line);
    return card;
}

// One line for each check, named before anything is known about it. The margins are those of the
// finding rows, so the card keeps much the same shape when the results replace it. The card has no
// padding or spacing because each line brings its own.
QWidget* ProtectionView::makeRunningCard()
{
    auto* card = new CardSurface({.padding = 0, .elevation = CardElevation::standard, .tint = Tint::accent,
                                  .cornerRadius = 10});
    card->setObjectName(QStringLiteral("protection.running"));
    card->contentLayout()->setSpacing(0);
    for (const ProtectionCheck check : ProtectionChecks::all) {
        auto* placeholder = new QWidget(card);
        placeholder->setObjectName(QStringLiteral("protection.placeholder.") + ProtectionChecks::rawValue(check));
        auto* line = row(12, placeholder);
        line->setContentsMargins(18, 13, 18, 13);
        auto* frame = new QWidget(placeholder);
        // A fixed width, so every title starts at 54: the margin of 18, this 24 and the spacing of
        // 12. The dividers are given the same 54.
        frame->setFixedWidth(24);
        auto* frameLayout = row(0, frame);
        frameLayout->addWidget(new ActivitySpinner(frame), 0, Qt::AlignCenter);
        line->addWidget(frame);
        line->addWidget(new ToneLabel(ProtectionPresenter::title(check), 13, QFont::Medium, TextTone::primary(),
                                      placeholder));
        line->addStretch(1);
        line->addWidget(secondary(Localizable::tr("Checking"), 11.5, placeholder));
        card->contentLayout()->addWidget(placeholder);
        // No divider after the last line. Comparing values works as long as `all` lists each check
        // once.
        if (check != ProtectionChecks::all.back())
            card->contentLayout()->addWidget(new Divider(54, card));
    }
    return card;
}

// Rows come in the order of the snapshot's findings. The holder joins the card and the footnote
// into one widget, so showPhase() can fade and replace them together.
QWidget* ProtectionView::makeFindings(const ProtectionSnapshot& snapshot)
{
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("protection.findings"));
    auto* layout = column(8, holder);
    auto* card = new CardSurface({.padding = 0, .elevation = CardElevation::standard, .cornerRadius = 10}, holder);
    card->contentLayout()->setSpacing(0);
    for (qsizetype i = 0; i < snapshot.findings.size(); ++i) {
        card->contentLayout()->addWidget(makeFindingRow(snapshot.findings[i], card));
        // Dividers go between rows only: five findings get four, and one finding gets none.
        if (i + 1 < snapshot.findings.size())
            card->contentLayout()->addWidget(new Divider(58, card));
    }
    layout->addWidget(card);
    auto* note = secondary(ProtectionPresenter::footnote(snapshot.checkedAt), 11.5, holder, true);
    note->setObjectName(QStringLiteral("protection.footnote"));
    note->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(note);
    return holder;
}

// Each part's object name ends in the check's raw value, so the chip or the button of one check
// can be found without knowing its place in the list.
QWidget* ProtectionView::makeFindingRow(const ProtectionFinding& finding, QWidget* parent)
{
    const QString name = ProtectionChecks::rawValue(finding.check);
    const std::optional<AdaptiveColor> colour = ProtectionPresenter::tint(finding.status);
    auto* rowWidget = new QWidget(parent);
    rowWidget->setObjectName(QStringLiteral("protection.row.") + name);
    auto* line = row(12, rowWidget);
    line->setContentsMargins(18, 13, 18, 13);

    auto* icon = new SymbolView(ProtectionPresenter::rowIcon(finding.status), 19, rowWidget);
    if (colour)
        icon->setTint(*colour);
    else
        icon->setTone(TextTone::secondary());
    // The same box for every symbol keeps the titles in line whatever the symbol's width: 18 of
    // margin, 28 here and 12 of spacing make 58, the number given to the dividers.
    icon->setBoxWidth(28);
    icon->setObjectName(QStringLiteral("protection.icon.") + name);
    line->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = column(3);
    auto* titleLine = row(7);
    auto* title = new ToneLabel(ProtectionPresenter::title(finding.check), 13, QFont::DemiBold, TextTone::primary(),
                                rowWidget);
    title->setObjectName(QStringLiteral("protection.title.") + name);
    titleLine->addWidget(title);
    // A safeguard this system does not have is one calm line: no chip.
    if (finding.status != ProtectionStatus::notAvailable) {
        auto* chip = new StatusChip(ProtectionPresenter::label(finding.status, finding.check),
                                    ProtectionPresenter::chipIcon(finding.status), colour.value_or(Tint::neutral),
                                    rowWidget);
        chip->setObjectName(QStringLiteral("protection.chip.") + name);
        titleLine->addWidget(chip, 0, Qt::AlignVCenter);
    }
    // Only a finding that carries a version gets this label, set in the system's fixed-width font.
    if (finding.version) {
        auto* version = secondary(*finding.version, 10.5, rowWidget);
        QFont mono = Design::font(10.5);
        mono.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        mono.setStyleHint(QFont::Monospace);
        version->setFont(mono);
        version->setObjectName(QStringLiteral("protection.version.") + name);
        titleLine->addWidget(version, 0, Qt::AlignVCenter);
    }
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    auto* detail = secondary(finding.detail, 11.5, rowWidget, true);
    detail->setObjectName(QStringLiteral("protection.detail.") + name);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    line->addSpacing(12);

    auto* action = new Button(ProtectionPresenter::actionTitle(finding.check), {.size = Button::Size::small}, rowWidget);
    action->setObjectName(QStringLiteral("protection.action.") + name);
    // The check is copied into the callback because `finding` is a reference into the snapshot,
    // which the next audit replaces. The address is worked out at the click.
    connect(action, &QPushButton::clicked, this,
            [this, check = finding.check] { open(ProtectionPresenter::destination(check)); });
    // This reason goes first and the next applies only to a button that is still enabled, so one
    // does not overwrite the other. On the desktop FileVault's button says that there are no
    // System Settings; System Integrity Protection leads to a web page, passes this step and is
    // disabled below only when the status is notAvailable.
    disableWhereUnopenable(action, ProtectionPresenter::destination(finding.check));
    // A guide to a safeguard this system does not have helps no one here.
    if (action->isEnabled() && finding.status == ProtectionStatus::notAvailable)
        Design::disableBecause(*action, Localizable::tr("The guide describes a safeguard this system does not have."));
    line->addWidget(action, 0, Qt::AlignVCenter);
    return rowWidget;
}

QWidget* ProtectionView::makePermissionsCard()
{
    auto* card = topicCard({.name = QStringLiteral("protection.permissions"),
                            .symbol = QStringLiteral("hand.raised.fill"),
                            .tint = Tint::purple,
                            .title = Localizable::tr("App permissions"),
                            .description = Localizable::tr("Review which apps can access private data and hardware."),
                            .tileAlignment = Qt::AlignVCenter,
                            .textSpacing = 2,
                            .wraps = false});

    auto* buttons = row(8);
    for (const ProtectionPresenter::SettingsShortcut& shortcut : ProtectionPresenter::permissionShortcuts()) {
        auto* button = new Button(SystemWords::tr(shortcut.title),
                                  {.symbol = QString::fromLatin1(shortcut.icon), .size = Button::Size::small}, card);
        button->setObjectName(QStringLiteral("protection.permission.") + QString::fromLatin1(shortcut.title));
        // Expanding, with the same stretch of 1 for each, so the buttons share the card's width
        // and do not end where their titles do.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The callback owns its copy of the address, so it does not depend on the list of
        // shortcuts, which is gone after the loop.
        connect(button, &QPushButton::clicked, this,
                [this, address = QString::fromLatin1(shortcut.address)] { open(address); });
        disableWhereUnopenable(button, QString::fromLatin1(shortcut.address));
        buttons->addWidget(button, 1);
    }
    card->contentLayout()->addLayout(buttons);
    return card;
}

// The links skip disableWhereUnopenable(): both guides are web pages, for which it would find no
// reason. The text at the end of the row is only a hint and cannot be clicked.
QWidget* ProtectionView::makeBrowserCard()
{
    auto* card = topicCard({.name = QStringLiteral("protection.browser"),
                            .symbol = QStringLiteral("safari"),
                            .tint = Tint::blue,
                            .title = Localizable::tr("Browser privacy"),
                            .description = Localizable::tr("Browser controls must be reviewed inside each browser. "
                                                           "Sorvane does not change cookies, history, site "
                                                           "permissions, or extensions."),
                            .tileAlignment = Qt::AlignTop,
                            .textSpacing = 3,
                            .wraps = true});

    auto* links = row(10);
    auto* safari = new LinkButton(SystemWords::tr("Safari privacy guide"), QStringLiteral("arrow.up.right.square"), card);
    safari->setObjectName(QStringLiteral("protection.link.safari"));
    connect(safari, &QAbstractButton::clicked, this, [this] { open(ProtectionPresenter::safariGuide()); });
    auto* chrome = new LinkButton(Localizable::tr("Chrome privacy guide"), QStringLiteral("arrow.up.right.square"), card);
    chrome->setObjectName(QStringLiteral("protection.link.chrome"));
    connect(chrome, &QAbstractButton::clicked, this, [this] { open(ProtectionPresenter::chromeGuide()); });
    links->addWidget(safari);
    links->addWidget(chrome);
    links->addStretch(1);
    links->addWidget(secondary(SystemWords::tr("Safari: Settings > Privacy"), 11.5, card));
    card->contentLayout()->addLayout(links);
    return card;
}

void ProtectionView::open(const QString& address)
{
    // A text that makes no address opens nothing; the answer is not looked at.
    const QUrl url(address, QUrl::StrictMode);
    // Strict parsing refuses malformed text instead of repairing it, and an empty text is not
    // valid either. The scheme needs its own test because a relative text such as "guide/page" is
    // a valid QUrl but names nothing that could be opened.
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    workspace_.openAddress(url);
}
