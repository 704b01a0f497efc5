/*
 * Builds four onboarding pages: a welcome with the program's icon, a list of features, a
 * permission page and a closing page with a medal. Each constructor stacks its blocks between two
 * stretches, using shared helpers for labels and title columns, and the first three pages hand
 * their blocks to staggered() from top to bottom. The permission and closing pages start with
 * empty labels and fill them in one method, which their constructor calls last and which can be
 * called again when the permission state changes. The closing page starts and stops a one-shot
 * timer as it is shown and hidden, and a stored preference keeps the confetti to one run.
 */
#include "views/Onboarding/OnboardingScenes.h"

#include "logic/utilities/AppIdentity.h"
#include "views/design/Button.h"
#include "views/design/SymbolView.h"

#include "models/Localizable.h"
#include "platform/Preferences.h"
#include "platform/SystemFeedback.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemWords.h"
#include "views/Onboarding/OnboardingView.h"
#include "views/design/AppBundleDragHandle.h"
#include "views/design/Charts.h"
#include "views/design/Components.h"
#include "views/design/Confetti.h"
#include "views/design/FDADemoView.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"
#include "views/design/ToneLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace Design;

namespace Onboarding {

namespace {

// Passed to staggered() along with a block's position on its page (0, 1, 2…), so the pages that
// use it unfold at the same pace.
constexpr double revealDelay = 0.07;

// Declared ahead because the overload below forwards to it before its definition. It has no
// default for maxWidth, so a call that leaves the width out can only mean the const char*
// overload.
ToneLabel* textLabel(const QString& text, double points, QFont::Weight weight, TextTone tone, QWidget* parent,
                     int maxWidth);

// Looks the text up with Localizable::tr and passes the result to the QString overload. Pass an
// untranslated key here; a text that is already translated belongs in the other overload.
ToneLabel* textLabel(const char* text, double points, QFont::Weight weight, TextTone tone, QWidget* parent,
                     int maxWidth = 0)
{
    return textLabel(Localizable::tr(text), points, weight, tone, parent, maxWidth);
}

// The same for a text already in the interface language.
ToneLabel* textLabel(const QString& text, double points, QFont::Weight weight, TextTone tone, QWidget* parent,
                     int maxWidth)
{
    auto* label = new ToneLabel(text, points, weight, tone, parent);
    label->setAlignment(Qt::AlignHCenter);
    // The wrap width is the smaller of the limit and the text's own width plus 1 for rounding.
    // With a limit of 420, a text 300 wide gets 301 and stays on one line, while one 600 wide gets
    // 420 and wraps. The width is measured from the text given now, so a label that is filled
    // later must have its wrap width set by the caller. A maxWidth of 0 sets none.
    if (maxWidth > 0)
        label->setWrapWidth(std::min(maxWidth, label->fontMetrics().horizontalAdvance(label->text()) + 1));
    return label;
}

// A scene's title and the line under it, centred in a column `spacing`
// points apart.
QWidget* titleColumn(QWidget* title, QWidget* line, int spacing, QWidget* parent)
{
    // Both labels go into one widget, so that a scene can align them and reveal them as a single
    // block.
    auto* column = new QWidget(parent);
    auto* stack = Design::column(spacing, column);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    stack->addWidget(line, 0, Qt::AlignHCenter);
    return column;
}

// The program's icon, 120 points, over a soft shadow; it drifts 4 points up
// and down, 2.4 s each way, unless motion is reduced.
class ProgramIconView : public QWidget {
public:
    explicit ProgramIconView(QWidget* parent) : QWidget(parent), icon_(Icons::program())
    {
        setObjectName(QStringLiteral("onboarding.programIcon"));
        setAccessibleName(AppIdentity::name());
        // Room for the shadow on all sides, plus the drift above and below, so that neither end of
        // the movement is cut off at the widget's edge. The sizes are rounded up for the same
        // reason.
        const QMarginsF room = shadowMargins(shadow) + QMarginsF(0, drift, 0, drift);
        setFixedSize(int(std::ceil(side + room.left() + room.right())), int(std::ceil(side + room.top() + room.bottom())));
        // With reduced motion no animation is made, and offset_ stays 0: the icon rests in the
        // middle.
        if (Motion::reduced())
            return;
        auto* bob = new QVariantAnimation(this);
        // y grows downwards, so the icon starts 4 points below the middle and moves to 4 points
        // above it.
        bob->setStartValue(drift);
        bob->setEndValue(-drift);
        bob->setDuration(2400);
        bob->setEasingCurve(QEasingCurve::InOutSine);
        connect(bob, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            offset_ = value.toDouble();
            update();
        });
        // Each finished run turns the direction round and starts again. A backward run starts at
        // the end value, so the icon goes on from where it stopped; plain looping would make it
        // jump from -4 back to 4. The animation is started with the default policy, which keeps it
        // alive after it finishes.
        connect(bob, &QVariantAnimation::finished, bob, [bob] {
            bob->setDirection(bob->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                               : QAbstractAnimation::Forward);
            bob->start();
        });
        bob->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(QPointF((width() - side) / 2.0, (height() - side) / 2.0 + offset_), QSizeF(side, side));
        // The shadow falls from the icon's tile, inset in its square.
        paintShadow(painter, icon.adjusted(side * 0.06, side * 0.06, -side * 0.06, -side * 0.06), side * 0.2, shadow);
        // The pixmap is requested for the screen's pixel ratio to stay sharp on dense displays.
        // The empty source rectangle stands for the whole pixmap, which is scaled to the target
        // square.
        painter.drawPixmap(icon, icon_.pixmap(QSize(side, side), devicePixelRatioF()), QRectF());
    }

private:
    static constexpr double side = 120;
    static constexpr double drift = 4;
    // Used both for the margins in the constructor and for painting, so a change here keeps the
    // widget's size and the drawn shadow in step.
    static constexpr CardShadow shadow{0.15, 18, QPointF(0, 8)};
    QIcon icon_;
    // The icon's current distance from the middle, positive downwards; written by the animation
    // and read by paintEvent.
    double offset_ = 0;
};

// A link-style button: its text in the link colour, no frame.
QPushButton* linkButton(const QString& text, QWidget* parent)
{
    return new Button(text, {.style = Button::Style::link, .tint = Tint::blue, .size = Button::Size::small}, parent);
}

}  // namespace

// --- Welcome ---

WelcomeScene::WelcomeScene(QWidget* parent) : QWidget(parent)
{
    // The stretch added here and the one added last share the spare height, which keeps the
    // content in the middle vertically.
    auto* stack = Design::column(26, this);
    stack->addStretch();

    // The program's icon; the symbol stands in should it be missing.
    QWidget* icon = Icons::program().isNull()
                        ? static_cast<QWidget*>(new SymbolView(QStringLiteral("sparkles"), Tint::blue, 88, this))
                        : new ProgramIconView(this);
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    staggered(icon, 0, revealDelay);

    // The headline is passed without a width, which only the const char* overload accepts, so what
    // source() returns is still a key that is translated there. The line under it wraps only if
    // its translation is wider than 420.
    auto* titles = titleColumn(
        textLabel(SystemWords::source("Reclaim your Mac"), 38, QFont::DemiBold, TextTone::primary(), this),
        textLabel(SystemWords::source("Apple sells you small disks. We help you keep them clean."), 15, QFont::Normal,
                  TextTone::secondary(), this, 420),
        12, this);
    stack->addWidget(titles, 0, Qt::AlignHCenter);
    staggered(titles, 1, revealDelay);

    stack->addSpacing(4);
    auto* licence = textLabel(AppIdentity::licenceLine(), 11.5, QFont::Medium,
                              TextTone::tertiary(), this, 0);
    // font() gives read access only, so the spacing is changed on a copy that is then set again.
    // The 0.3 is added between letters whatever the font size.
    QFont spaced = licence->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    licence->setFont(spaced);
    stack->addWidget(licence, 0, Qt::AlignHCenter);
    staggered(licence, 2, revealDelay);
    stack->addStretch();
}

// --- Mission ---

MissionScene::MissionScene(QWidget* parent) : QWidget(parent)
{
    auto* stack = Design::column(28, this);
    stack->addStretch();

    auto* titles = titleColumn(textLabel("What's inside", 30, QFont::DemiBold, TextTone::primary(), this),
                               textLabel("Three things, done well.", 14, QFont::Normal, TextTone::secondary(), this),
                               12, this);
    stack->addWidget(titles, 0, Qt::AlignHCenter);
    staggered(titles, 0, revealDelay);

    // QT_TRANSLATE_NOOP only marks the strings for the translation tools and leaves them in the
    // source language; the lookup happens in the loop below. A new row needs the same marking, or
    // its texts will not be collected for translation.
    const struct {
        const char* symbol;
        AdaptiveColor tint;
        const char* title;
        const char* body;
    } features[] = {
        {"sparkles", Tint::blue, QT_TRANSLATE_NOOP("Localizable", "Smart Scan"),
         QT_TRANSLATE_NOOP("Localizable",
                           "Find caches, logs, broken installs, and the AI-app history hiding in your library.")},
        {"square.grid.2x2.fill", Tint::purple, QT_TRANSLATE_NOOP("Localizable", "App Uninstaller"),
         QT_TRANSLATE_NOOP("Localizable", "Drag an app, see every file it dropped, remove all of it. No leftovers.")},
        {"doc.questionmark.fill", Tint::pink, QT_TRANSLATE_NOOP("Localizable", "Orphan Finder"),
         QT_TRANSLATE_NOOP("Localizable", "Surfaces files that outlived the apps that created them.")},
    };
    auto* rows = new QWidget(this);
    // The fixed width gives the descriptions a definite width to wrap in, and lines up the rows
    // whatever the length of their texts.
    rows->setFixedWidth(460);
    auto* rowStack = Design::column(12, rows);
    // The titles took position 0, so the rows are revealed at 1, 2 and 3.
    int index = 1;
    for (const auto& feature : features) {
        auto* row = new FeatureRow(QString::fromLatin1(feature.symbol), feature.tint, Localizable::tr(feature.title),
                                   Localizable::tr(feature.body), rows);
        rowStack->addWidget(row);
        staggered(row, index++, revealDelay);
    }
    // Centred by stretches, not by an alignment: an aligned item is given
    // no height for its width, and the descriptions wrap.
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(rows);
    centre->addStretch();
    stack->addLayout(centre);
    stack->addStretch();
}

// Lays out a tile with an icon and, beside it, a title over a wrapping description. The tile is
// aligned to the top, so it stays beside the title when the description takes several lines, and
// the text column has the only stretch, so it gets all the width that remains.
FeatureRow::FeatureRow(const QString& systemImage, AdaptiveColor tint, const QString& title, const QString& body,
                       QWidget* parent)
    : QWidget(parent)
{
    auto* row = Design::row(14, this, {14, 14, 14, 14});
    row->addWidget(new IconTile(systemImage, {.tint = tint, .size = 36, .corner = 9}, this), 0, Qt::AlignTop);
    auto* texts = Design::column(2);
    auto* titleLabel = new ToneLabel(title, 14, QFont::DemiBold, TextTone::primary(), this);
    auto* bodyLabel = new ToneLabel(body, 12.5, QFont::Normal, TextTone::secondary(), this);
    bodyLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(bodyLabel);
    row->addLayout(texts, 1);
}

// Fills the row's background with the primary text colour at 4 percent opacity. The colour is
// worked out from the palette on each paint, so the tint suits both light and dark appearance
// without being stored.
void FeatureRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(primaryText(appearanceOf(palette())), 0.04));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

// --- Permission ---

PermissionScene::PermissionScene(bool hasFda, bool hasOpenedSettings, Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // Closer than the design's 18 points, so that the demonstration with its
    // caption and the drag handle fit the frame with this system's fonts.
    stack->setSpacing(8);
    stack->addStretch();

    // Title and explanation are created empty; update() at the end of the constructor gives them
    // their texts.
    title_ = textLabel(QString(), 26, QFont::DemiBold, TextTone::primary(), this, 0);
    explanation_ = textLabel(QString(), 13, QFont::Normal, TextTone::secondary(), this, 0);
    // Set here and not through textLabel's maxWidth: that would measure the still empty text and
    // give a wrap width of min(460, 0 + 1) = 1.
    explanation_->setWrapWidth(460);
    auto* titles = titleColumn(title_, explanation_, 8, this);
    stack->addWidget(titles, 0, Qt::AlignHCenter);
    staggered(titles, 0, revealDelay);

    // The picture of the other system's permission list; this desktop asks
    // for no such permission.
    auto* demo = new FDADemoView(this);
    demo->setMaximumWidth(420);
    demo->setVisible(!PlatformLayout::isDesktop());
    stack->addWidget(demo, 0, Qt::AlignHCenter);
    staggered(demo, 1, revealDelay);

    // Granted: the confirmation.
    grantedLabel_ = new QWidget(this);
    {
        auto* row = Design::row(6, grantedLabel_);
        row->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), Tint::green, 14, grantedLabel_));
        row->addWidget(new ToneLabel(Localizable::tr("All set — moving you to the next step."), 12.5, QFont::Medium,
                                     TextTone::of(Tint::green), grantedLabel_));
    }
    stack->addWidget(grantedLabel_, 0, Qt::AlignHCenter);

    // Not granted: the drag handle, and the button with its hint or links.
    requestBlock_ = new QWidget(this);
    {
        auto* row = Design::row(18, requestBlock_, {0, 4, 0, 0});
        row->addWidget(new AppBundleDragHandle(QString(), requestBlock_), 0, Qt::AlignTop);
        auto* divider = new QFrame(requestBlock_);
        divider->setFrameShape(QFrame::VLine);
        // Without a limit the line would grow to the full height of the row.
        divider->setMaximumHeight(90);
        row->addWidget(divider);

        auto* column = new QWidget(requestBlock_);
        column->setMaximumWidth(260);
        auto* buttons = Design::column(8, column);
        // The text is left empty because it depends on whether the settings were opened before;
        // update() sets it and widens the column if the text needs it.
        settingsButton_ = new Button(QString(), {.style = Button::Style::prominent, .symbol = QStringLiteral("gear")},
                                     column);
        settingsButton_->setObjectName(QStringLiteral("openSettings"));
        settingsButton_->setMinimumWidth(240);
        settingsButton_->setDefault(true);
        // An action that was not supplied makes the click do nothing. The two links below follow
        // the same rule.
        connect(settingsButton_, &QPushButton::clicked, this, [this] {
            if (actions_.openSettings)
                actions_.openSettings();
        });
        // Return presses the main button while this page shows.
        auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
        // isVisible() is false as soon as the button or a parent of it is hidden. Once the
        // permission is granted the whole request block is hidden, so Return no longer opens the
        // settings from this page.
        connect(returnKey, &QShortcut::activated, settingsButton_, [this] {
            if (settingsButton_->isVisible())
                settingsButton_->click();
        });
        buttons->addWidget(settingsButton_);

        hint_ = new ToneLabel(Localizable::tr("Tip: drag the icon on the left straight into the list."), 11,
                              QFont::Normal, TextTone::tertiary(), column);
        hint_->setAlignment(Qt::AlignHCenter);
        hint_->setWrapWidth(260);
        buttons->addWidget(hint_, 0, Qt::AlignHCenter);

        // Takes turns with the hint above: update() shows one of the two and hides the other.
        links_ = new QWidget(column);
        auto* linkRow = Design::row(12, links_);
        auto* revealAgain = linkButton(Localizable::tr("Reveal app again"), links_);
        revealAgain->setObjectName(QStringLiteral("revealAgain"));
        auto* reset = linkButton(Localizable::tr("Reset permissions"), links_);
        reset->setObjectName(QStringLiteral("resetPermissions"));
        connect(revealAgain, &QPushButton::clicked, this, [this] {
            if (actions_.revealAppInFinder)
                actions_.revealAppInFinder();
        });
        connect(reset, &QPushButton::clicked, this, [this] {
            if (actions_.resetPermissions)
                actions_.resetPermissions();
        });
        linkRow->addStretch();
        linkRow->addWidget(revealAgain);
        linkRow->addWidget(reset);
        linkRow->addStretch();
        buttons->addWidget(links_);
        row->addWidget(column, 0, Qt::AlignTop);
    }
    stack->addWidget(requestBlock_, 0, Qt::AlignHCenter);
    stack->addStretch();

    // Has to come last, since it uses the labels, blocks and buttons created above.
    update(hasFda, hasOpenedSettings);
}

// Sets every changing part from the two flags alone, without looking at the previous state, so it
// can be called repeatedly and in either direction. hasFda chooses between the confirmation and
// the request block; hasOpenedSettings only changes things inside the request block, so it has no
// visible effect while hasFda is true. For example, (false, true) shows the request block with
// "Reopen Settings" and the links, and (true, true) shows only the confirmation under the
// explanation.
void PermissionScene::update(bool hasFda, bool hasOpenedSettings)
{
    title_->setText(hasFda ? SystemWords::tr("Permission granted")
                           : Localizable::tr("One permission, then we're done"));
    explanation_->setLabelText(hasFda ? SystemWords::tr("Sorvane can now reach the locations macOS protects by default.")
                                 : SystemWords::tr("macOS hides certain folders from every app until you say "
                                                   "otherwise. We need them to find caches and uninstall cleanly."));
    // The two blocks exclude each other. A hidden widget takes no space in the layout, so the one
    // that is shown sits directly under what comes before it.
    grantedLabel_->setVisible(hasFda);
    requestBlock_->setVisible(!hasFda);
    // Button texts are plain: an "&" is no shortcut mark.
    settingsButton_->setText((hasOpenedSettings ? Localizable::tr("Reopen Settings")
                                                : Localizable::tr("Open Settings & reveal Sorvane"))
                                 .replace(QLatin1Char('&'), QLatin1String("&&")));
    // The column is at most 260 points wide, unless the button's text needs more.
    settingsButton_->parentWidget()->setMaximumWidth(std::max(260, settingsButton_->sizeHint().width()));
    // The tip is for the first attempt; the links to reveal the app again or reset permissions
    // appear once the settings have been opened.
    hint_->setVisible(!hasOpenedSettings);
    links_->setVisible(hasOpenedSettings);
}

QString PermissionScene::title() const
{
    return title_->text();
}

QString PermissionScene::explanation() const
{
    return explanation_->text();
}

// --- Ready ---

// The medal: a tinted circle with a symbol that springs up when shown.
class ReadyMedal : public QWidget {
public:
    explicit ReadyMedal(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(110, 110);
        // Animates only the scale of the symbol. Duration and easing curve are both taken from the
        // same spring, so its two numbers are the one place to tune the movement.
        bounce_ = new QVariantAnimation(this);
        bounce_->setStartValue(1.0);
        bounce_->setEndValue(1.05);
        const Spring spring{0.5, 0.55};
        bounce_->setDuration(spring.durationMs());
        bounce_->setEasingCurve(spring.easingCurve());
        connect(bounce_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            scale_ = value.toDouble();
            QWidget::update();
        });
    }

    void setGranted(bool granted)
    {
        granted_ = granted;
        QWidget::update();
    }
    void bounce() { Motion::start(*bounce_); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AdaptiveColor tint = granted_ ? Tint::green : Tint::orange;
        const Appearance appearance = appearanceOf(palette());
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint.withOpacity(0.12, appearance));
        painter.drawEllipse(QRectF(rect()));
        // The circle keeps its size, and only the symbol grows, from its centre: at scale 1 it is
        // 50 wide and starts at 55 - 25 = 30, at 1.05 it is 52.5 wide and starts at 28.75.
        const double side = 50 * scale_;
        const QRectF symbol(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
        Icons::paint(painter, symbol, granted_ ? QStringLiteral("checkmark") : QStringLiteral("hand.wave.fill"),
                     tint.resolve(appearance));
    }

private:
    QVariantAnimation* bounce_;
    bool granted_ = false;
    // 1.0 until the first bounce, so the symbol is drawn at its plain size of 50 before then.
    double scale_ = 1.0;
};

ReadyScene::ReadyScene(bool hasFda, Preferences& preferences, SystemFeedback& feedback,
                       std::chrono::milliseconds confettiDelay, QWidget* parent)
    : QWidget(parent), preferences_(preferences), feedback_(feedback)
{
    // Behind the content, only until the confetti has been seen.
    if (!preferences_.boolValue(QLatin1String(confettiSeenKey), false)) {
        // Created before the other children, because siblings created later are stacked above it.
        // It is not added to the column, so resizeEvent has to give it its size. If the confetti
        // was already seen no view is made, and later uses check for that.
        confetti_ = new ConfettiView(false, ConfettiView::Mode{}, 2.6, this);
        confetti_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    auto* stack = Design::column(22, this);
    stack->addStretch();
    medal_ = new ReadyMedal(this);
    stack->addWidget(medal_, 0, Qt::AlignHCenter);

    title_ = textLabel(QString(), 30, QFont::DemiBold, TextTone::primary(), this, 0);
    line_ = textLabel(QString(), 13.5, QFont::Normal, TextTone::secondary(), this, 0);
    line_->setWrapWidth(420);
    auto* texts = titleColumn(title_, line_, 10, this);
    stack->addWidget(texts, 0, Qt::AlignHCenter);
    stack->addStretch();

    // Only configured here and started in showEvent, so that the delay counts from the moment the
    // page appears, not from its construction.
    confettiWork_.setSingleShot(true);
    confettiWork_.setInterval(confettiDelay);
    connect(&confettiWork_, &QTimer::timeout, this, [this] {
        if (confetti_)
            confetti_->setTrigger(true);
        // Stored when the timer fires and not when it starts, so a visit that ends too early does
        // not use up the confetti.
        preferences_.setBool(QLatin1String(confettiSeenKey), true);
        feedback_.performLevelChange();
    });

    setHasFda(hasFda);
}

// Switches medal, title and line together, so they cannot disagree about the permission. It does
// not replay the bounce or touch the confetti timer, so it can be called while the page is
// showing.
void ReadyScene::setHasFda(bool hasFda)
{
    medal_->setGranted(hasFda);
    title_->setText(hasFda ? Localizable::tr("You're ready") : Localizable::tr("Ready when you are"));
    line_->setLabelText(hasFda ? Localizable::tr("Hit Start to open the Overview, where you can run your first Smart Scan.")
                          : SystemWords::tr("Some features will be limited without Full Disk Access. You can grant "
                                            "it later in Settings."));
}

QString ReadyScene::title() const
{
    return title_->text();
}

QString ReadyScene::line() const
{
    return line_->text();
}

// The medal bounces on every show, the confetti timer starts only while the seen flag is unset.
// The flag is read afresh each time because it can change during this scene's life: after the
// timer has fired, coming back gives only the bounce. Leaving earlier stops the timer in
// hideEvent, and the next visit waits the full delay again. The isActive() check keeps a repeated
// show event from restarting a delay that is already running.
void ReadyScene::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    medal_->bounce();
    if (!preferences_.boolValue(QLatin1String(confettiSeenKey), false) && !confettiWork_.isActive())
        confettiWork_.start();
}

void ReadyScene::hideEvent(QHideEvent* event)
{
    // Leaving before the confetti fired: it fires on the next visit instead.
    confettiWork_.stop();
    QWidget::hideEvent(event);
}

// Keeps the confetti over the whole scene, since no layout manages it.
void ReadyScene::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (confetti_)
        confetti_->setGeometry(rect());
}

}  // namespace Onboarding
