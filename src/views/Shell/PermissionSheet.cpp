/*
 * Shows one Full Disk Access request as a window-modal dialog and keeps it in step with the
 * coordinator that owns the request. A host object attached to a window listens to the
 * coordinator, opens a fresh sheet when a request meant for that window starts, and closes it when
 * the request ends. The sheet's buttons do not close it directly: they call the coordinator, whose
 * change of state comes back through the host. Closing the dialog or its window runs the other
 * way, through reject(), which ends the request. The flag ended_ keeps these two paths from ending
 * a request twice, or from ending a newer one.
 */
#include "views/Shell/PermissionSheet.h"

#include "models/Localizable.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemWords.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/AppBundleDragHandle.h"
#include "views/design/Button.h"
#include "views/design/Charts.h"
#include "views/design/Components.h"
#include "views/design/Divider.h"
#include "views/design/ElidingLabel.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"
#include "views/design/PaintedView.h"
#include "views/design/ToneLabel.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Design;

namespace {

// A faint horizontal line between the sheet's parts.
Divider* sheetDivider(QWidget* parent)
{
    auto* line = new Divider(0, parent);
    // The two factors multiply to an opacity of 0.048, so the line is barely darker than the
    // sheet.
    line->setTone(TextTone::primary(), 0.12 * 0.4);
    return line;
}

// A link-style button: in the link colour, or in the secondary one.
QPushButton* linkButton(const QString& text, bool small, bool secondary, QWidget* parent)
{
    return new Button(text,
                      {.style = Button::Style::link, .tint = secondary ? Tint::neutral : Tint::blue,
                       .size = small ? Button::Size::small : Button::Size::regular},
                      parent);
}

// A rounded panel filled with the primary colour at a low opacity.
PaintedView* softPanel(double edgeOpacity, QWidget* parent)
{
    // The 0.5-wide outline is centred on the path it follows, so the rectangle is inset by 0.25 on
    // each side to keep the whole stroke inside the bounds. An edgeOpacity of 0 leaves the outline
    // out and only the fill remains.
    return new PaintedView(
        [edgeOpacity](QPainter& painter, const QRectF& bounds, Appearance appearance) {
            const QColor primary = primaryText(appearance);
            if (edgeOpacity > 0)
                painter.setPen(QPen(withAlpha(primary, edgeOpacity), 0.5));
            else
                painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(primary, 0.04));
            painter.drawRoundedRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
        },
        parent);
}

// One numbered step of the strip; the hairline on its leading edge for all
// but the first.
QWidget* stepCell(int number, const QString& title, const QString& caption, QWidget* parent)
{
    // Step 1 has no neighbour on its left, so the hairline would only mark the panel's own edge
    // there.
    const bool hairline = number > 1;
    auto* cell = new PaintedView(
        [number, hairline](QPainter& painter, const QRectF& bounds, Appearance appearance) {
            if (hairline)
                painter.fillRect(QRectF(0, 6, 0.5, bounds.height() - 12), withAlpha(primaryText(appearance), 0.08));
            const QRectF circle(12, 10, 18, 18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Tint::blue.resolve(appearance));
            painter.drawEllipse(circle);
            painter.setPen(Qt::white);
            painter.setFont(Design::font(11, QFont::Bold));
            painter.drawText(circle, Qt::AlignCenter, QString::number(number));
        },
        parent);
    auto* row = new QHBoxLayout(cell);
    // The left margin of 38 clears the painted circle, which spans x 12 to 30, and leaves a gap of
    // 8 before the texts. The circle is not a layout item, so moving or enlarging it means
    // changing this margin too.
    row->setContentsMargins(12 + 26, 10, 12, 10);
    auto* texts = Design::column(1);
    texts->addWidget(new ToneLabel(title, 11.5, QFont::DemiBold, TextTone::primary(), cell));
    auto* captionLabel = new ToneLabel(caption, 10, QFont::Normal, TextTone::secondary(), cell);
    captionLabel->setWordWrap(true);
    texts->addWidget(captionLabel);
    // The stretch keeps title and caption at the top when a neighbouring cell's caption wraps to
    // more lines.
    texts->addStretch();
    row->addLayout(texts, 1);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return cell;
}

// The watching dot: a ring with a dot that breathes.
void paintWatchingDot(QPainter& painter, const QRectF& bounds, Appearance appearance, double pulse)
{
    // The caller passes pulse in the range 0 to 1. The inner dot's radius then runs from 3 x 0.8 =
    // 2.4 to 3 x 1.4 = 4.2, so it stays inside the ring of radius 5 even when fully grown.
    const QPointF centre = bounds.center();
    painter.setPen(QPen(Tint::blue.withOpacity(0.3, appearance), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 5, 5);
    // pulse 0: scale 0.8, full opacity; 1: scale 1.4, opacity 0.4.
    const double scale = 0.8 + 0.6 * pulse;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tint::blue.withOpacity(1.0 - 0.6 * pulse, appearance));
    painter.drawEllipse(centre, 3 * scale, 3 * scale);
}

// The state badge: a tinted circle with the shield symbol.
void paintBadge(QPainter& painter, const QRectF& bounds, Appearance appearance, bool granted)
{
    const AdaptiveColor tint = granted ? Tint::green : Tint::blue;
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint.withOpacity(0.14, appearance));
    painter.drawEllipse(bounds);
    // The symbol's rectangle is fixed rather than derived from the bounds: 11 + 18 + 11 = 40
    // centres it in the 40 x 40 badge that makeHeader() builds. Another badge size needs other
    // numbers here.
    Icons::paint(painter, QRectF(11, 11, 18, 18),
                 granted ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("lock.shield.fill"),
                 tint.resolve(appearance));
}

// A path on one line, shortened in the middle when it does not fit.
ElidingLabel* pathLine(const QString& path, QWidget* parent)
{
    auto* line = new ElidingLabel(path, TextTone::secondary(), parent);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed-width font brings its own size, so the size is taken from the design font
    // to match the text around it.
    mono.setPointSizeF(Design::font(10.5).pointSizeF());
    line->setFont(mono);
    line->setToolTip(plainToolTip(path));
    // With an ignored width the label takes the room it is given, so a long path is shortened
    // instead of asking the layout for more. The tooltip is made from the full path.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return line;
}

// Keeps one window's sheet in step with the coordinator.
class PermissionSheetHost : public QObject {
public:
    // The host is a child of the window, so it lives as long as the window does. The closing
    // sync() covers a request that was already running when the host was attached, for which no
    // signal would arrive any more.
    PermissionSheetHost(QWidget* window, PermissionCoordinator& coordinator,
                        PermissionCoordinator::Presentation presentation, PermissionSheet::Options options)
        : QObject(window), window_(window), coordinator_(&coordinator), presentation_(presentation), options_(options)
    {
        setObjectName(QStringLiteral("permissionSheetHost"));
        connect(&coordinator, &PermissionCoordinator::isRequestingChanged, this, &PermissionSheetHost::sync);
        connect(&coordinator, &PermissionCoordinator::presentationChanged, this, &PermissionSheetHost::sync);
        window->installEventFilter(this);
        sync();
    }

    // The sheet is a child of the same window, so it may be destroyed before or after the host;
    // the guarded pointers make either order harmless.
    ~PermissionSheetHost() override
    {
        // The window is going away with its sheet still open: the request
        // ends without its retry.
        if (sheet_ && coordinator_ && coordinator_->isRequesting())
            sheet_->reject();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window closed (not minimised) while its sheet was open.
        if (watched == window_ && event->type() == QEvent::Hide && !event->spontaneous() && sheet_)
            sheet_->reject();
        // The event is only observed, so it is passed on and the window still handles its own
        // hiding.
        return QObject::eventFilter(watched, event);
    }

private:
    // Compares what should be shown with what is shown and acts only on a difference, so repeated
    // signals are harmless. It serves both signals, because a request can start, end or move to
    // another presentation.
    void sync()
    {
        // Several windows can have a host on the same coordinator. Only a host whose presentation
        // matches the request shows a sheet; if the presentation changes midway, the old host
        // closes its sheet without ending the request.
        const bool wanted = coordinator_ && coordinator_->isRequesting() &&
                            coordinator_->presentation() == presentation_ && window_;
        if (wanted && !sheet_) {
            // A fresh sheet for every request: its help panel is closed and
            // nothing of an earlier request's presses carries over.
            auto* sheet = new PermissionSheet(*coordinator_, options_, window_);
            sheet_ = sheet;
            // The sheet is captured by pointer because sheet_ may already be null, or name a newer
            // sheet, when this one finishes. Only its own entry is cleared. Deletion is deferred,
            // as the signal comes from the sheet itself.
            connect(sheet, &QDialog::finished, this, [this, sheet] {
                if (sheet_ == sheet)
                    sheet_ = nullptr;
                sheet->deleteLater();
            });
            // open() returns at once instead of running a nested event loop, so the end of the
            // dialog is learned through finished.
            sheet->open();
        } else if (!wanted && sheet_) {
            PermissionSheet* sheet = sheet_;
            // Cleared before closing, so that anything the closing sets off, such as another
            // sync(), finds no sheet and does not close it a second time.
            sheet_ = nullptr;
            sheet->closeForEndedRequest();
        }
    }

    // The window, the coordinator and the sheet can each go away before the host, so all three are
    // held by guarded pointers and tested before use.
    QPointer<QWidget> window_;
    QPointer<PermissionCoordinator> coordinator_;
    const PermissionCoordinator::Presentation presentation_;
    // Kept because every request builds a new sheet from the same options.
    const PermissionSheet::Options options_;
    QPointer<PermissionSheet> sheet_;
};

}  // namespace

QObject* PermissionSheet::attach(QWidget* window, PermissionCoordinator& coordinator,
                                 PermissionCoordinator::Presentation presentation)
{
    return attach(window, coordinator, presentation, Options());
}

QObject* PermissionSheet::attach(QWidget* window, PermissionCoordinator& coordinator,
                                 PermissionCoordinator::Presentation presentation, Options options)
{
    // The window owns the returned host, so the caller need not keep or delete it. Deleting it
    // early while its sheet is open also ends the running request.
    return new PermissionSheetHost(window, coordinator, presentation, options);
}

PermissionSheet::PermissionSheet(PermissionCoordinator& coordinator, QWidget* parent)
    : PermissionSheet(coordinator, Options(), parent)
{
}

// The coordinator and the manager are held by reference and must outlive the sheet. Whether the
// system has such a permission at all is settled once here and decides which faces are built.
PermissionSheet::PermissionSheet(PermissionCoordinator& coordinator, Options options, QWidget* parent)
    : QDialog(parent),
      coordinator_(coordinator),
      manager_(options.manager ? *options.manager : FullDiskAccessManager::shared()),
      options_(options),
      noPermissionHere_(PlatformLayout::isDesktop())
{
    setObjectName(QStringLiteral("permissionSheet"));
    setWindowTitle(SystemWords::tr("Full Disk Access"));
    setWindowModality(Qt::WindowModal);

    auto* content = new QWidget(this);
    content->setFixedWidth(sheetWidth);
    auto* column = Design::column(0, content);
    column->addWidget(makeHeader());
    column->addWidget(sheetDivider(content));
    // On a desktop only the explanatory face exists. The request face's parts, among them the
    // blocked list and the pulse, are never made there, which is why later code tests them or
    // returns early.
    if (noPermissionHere_) {
        column->addWidget(makeNoPermissionFace());
    } else {
        // Both faces are built up front and stay in the layout; refreshAccess() shows one and
        // hides the other.
        requestFace_ = makeRequestFace();
        grantedFace_ = makeGrantedFace();
        column->addWidget(requestFace_);
        column->addWidget(grantedFace_);
    }
    column->addWidget(sheetDivider(content));
    column->addWidget(makeFooter());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The dialog follows its content's size hint, so it grows and shrinks when the help panel, the
    // blocked paths or another face appears. The content's width is fixed, so only the height
    // changes.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(content);

    retryCheck_.setSingleShot(true);
    retryCheck_.setInterval(options_.retryCheckDelay);
    connect(&retryCheck_, &QTimer::timeout, this, [this] {
        // Everything is asked again when the timer fires, because the request may have ended
        // during the wait. If access is still missing nothing happens, and the button can be
        // pressed again.
        if (!ended_ && coordinator_.isRequesting() && coordinator_.hasFullDiskAccess())
            coordinator_.dismiss(true);
    });

    connect(&coordinator_, &PermissionCoordinator::hasFullDiskAccessChanged, this, &PermissionSheet::refreshAccess);
    connect(&coordinator_, &PermissionCoordinator::contextChanged, this, &PermissionSheet::refreshContext);
    connect(&coordinator_, &PermissionCoordinator::failedItemPathsChanged, this, &PermissionSheet::refreshPaths);
    // The labels were created empty and the signals report only later changes, so the present
    // state is read once here. All faces and the footer must exist by then.
    refreshContext();
    refreshPaths();
    refreshAccess();
}

PermissionSheet::~PermissionSheet() = default;

QWidget* PermissionSheet::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = Design::row(14, header, {22, 18, 22, 18});
    // The painter asks the coordinator at each repaint, so no state is stored in the badge and an
    // update() is enough to change its colour and symbol. On a desktop it takes the granted look
    // from the start.
    badge_ = new PaintedView(
        [this](QPainter& painter, const QRectF& bounds, Appearance appearance) {
            paintBadge(painter, bounds, appearance, noPermissionHere_ || coordinator_.hasFullDiskAccess());
        },
        header);
    badge_->setFixedSize(40, 40);
    row->addWidget(badge_);
    auto* texts = Design::column(2);
    title_ = new ToneLabel(QString(), 16, QFont::Bold, TextTone::primary(), header);
    title_->setObjectName(QStringLiteral("permissionSheet.title"));
    subtitle_ = new ToneLabel(QString(), 12, QFont::Normal, TextTone::secondary(), header);
    // The desktop's one sentence is longer than the steps' hint.
    subtitle_->setWordWrap(noPermissionHere_);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    return header;
}

// Builds the face shown while access is missing: the ways into the settings, the three steps, the
// watching line with its help, and the blocked paths. It also sets pulse_, helpPanel_ and the
// blocked-list members that the refresh methods and showEvent() use.
QWidget* PermissionSheet::makeRequestFace()
{
    auto* face = new QWidget(this);
    auto* column = Design::column(18, face, {22, 18, 22, 18});

    // The drag handle beside the button that opens the settings.
    auto* actions = Design::row(14);
    actions->addWidget(new AppBundleDragHandle(QString(), face));
    auto* divider = new QFrame(face);
    divider->setFrameShape(QFrame::VLine);
    divider->setMaximumHeight(110);
    actions->addWidget(divider);
    auto* buttons = Design::column(8);
    // Button texts are plain: an "&" is no shortcut mark.
    auto* open = new Button(
        Localizable::tr("Open Settings & reveal Sorvane").replace(QLatin1Char('&'), QLatin1String("&&")),
        {.style = Button::Style::prominent, .symbol = QStringLiteral("gear")}, face);
    open->setObjectName(QStringLiteral("permissionSheet.openSettings"));
    open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Return presses this button, the main way forward.
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, [this] { coordinator_.openSettingsAndReveal(); });
    buttons->addWidget(open);
    auto* hint = new ToneLabel(Localizable::tr("Or drag the icon on the left straight into Settings."), 11,
                               QFont::Normal, TextTone::tertiary(), face);
    hint->setAlignment(Qt::AlignHCenter);
    buttons->addWidget(hint);
    actions->addLayout(buttons, 1);
    column->addLayout(actions);

    // The three steps.
    auto* strip = softPanel(0, face);
    auto* steps = Design::row(0, strip, {0, 4, 0, 4});
    steps->addWidget(stepCell(1, Localizable::tr("Turn on Sorvane"), Localizable::tr("Toggle the row that appears."),
                              strip));
    steps->addWidget(stepCell(2, Localizable::tr("Authenticate"), Localizable::tr("Touch ID or password."), strip));
    steps->addWidget(stepCell(3, Localizable::tr("Done"), Localizable::tr("We auto-retry — no need to come back."),
                              strip));
    column->addWidget(strip);

    // The watching line and the help link.
    auto* watching = Design::row(8);
    // The dot breathes: 0 to 1 and back, 1.4 s each way, for as long as the
    // sheet is open (not under Reduce Motion).
    pulse_ = new QVariantAnimation(this);
    // One loop of 2.8 s holds both ways, with the peak at its middle. The easing runs over the
    // whole loop, not over each half: at 700 ms the eased progress is about 0.15, so the value is
    // about 0.29, and it reaches 1 at 1400 ms. The animation is started in showEvent(), not here.
    pulse_->setDuration(2800);
    pulse_->setStartValue(0.0);
    pulse_->setKeyValueAt(0.5, 1.0);
    pulse_->setEndValue(0.0);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    pulse_->setLoopCount(-1);
    auto* dot = new PaintedView(
        [pulse = pulse_](QPainter& painter, const QRectF& bounds, Appearance appearance) {
            paintWatchingDot(painter, bounds, appearance, pulse->currentValue().toDouble());
        },
        face);
    dot->setFixedSize(14, 14);
    // Tying the connection to the dot ends it with the dot.
    connect(pulse_, &QVariantAnimation::valueChanged, dot, [dot] { dot->update(); });
    watching->addWidget(dot);
    watching->addWidget(new ToneLabel(Localizable::tr("Watching for permission change…"), 11.5, QFont::Normal,
                                      TextTone::secondary(), face));
    watching->addStretch();
    helpToggle_ = linkButton(Localizable::tr("Sorvane not in the list?"), true, false, face);
    helpToggle_->setObjectName(QStringLiteral("permissionSheet.help"));
    watching->addWidget(helpToggle_);
    column->addLayout(watching);

    helpPanel_ = makeHelpPanel();
    helpPanel_->setVisible(false);
    column->addWidget(helpPanel_);
    connect(helpToggle_, &QPushButton::clicked, this, [this] {
        // The panel's own visibility is the record of open or closed, and the link's text is set
        // from the same value so the two cannot drift apart.
        const bool open = !helpPanel_->isVisible();
        helpPanel_->setVisible(open);
        helpToggle_->setText(open ? Localizable::tr("Hide help") : Localizable::tr("Sorvane not in the list?"));
    });

    // The blocked paths, behind a disclosure that starts closed.
    blocked_ = new QWidget(face);
    auto* blockedColumn = Design::column(4, blocked_);
    blockedToggle_ = new DisclosureButton(QString(), blocked_);
    blockedToggle_->setObjectName(QStringLiteral("permissionSheet.blocked"));
    blockedToggle_->setFont(Design::font(11.5, QFont::DemiBold));
    blockedColumn->addWidget(blockedToggle_);
    blockedLines_ = new QWidget(blocked_);
    // This installs the layout on blockedLines_ that refreshPaths() later fetches and fills.
    Design::column(4, blockedLines_, {0, 4, 0, 0});
    blockedLines_->setVisible(false);
    blockedColumn->addWidget(blockedLines_);
    connect(blockedToggle_, &QAbstractButton::toggled, this, [this](bool open) { blockedLines_->setVisible(open); });
    column->addWidget(blocked_);
    return face;
}

QWidget* PermissionSheet::makeHelpPanel()
{
    auto* panel = softPanel(0.06, this);
    auto* column = Design::column(10, panel, {12, 12, 12, 12});
    column->addWidget(new ToneLabel(Localizable::tr("Try this if Sorvane doesn't appear:"), 11.5, QFont::DemiBold,
                                    TextTone::secondary(), panel));
    auto* row = Design::row(8);
    // The titles are only marked for translation in the table and are translated where they are
    // used. The names are more than labels: the connections below look the buttons up by them, so
    // a name changed here must change there too.
    const struct {
        const char* symbol;
        const char* title;
        const char* subtitle;
        const char* name;
    } helps[] = {
        {"folder.badge.gearshape", QT_TRANSLATE_NOOP("Localizable", "Reveal app"),
         QT_TRANSLATE_NOOP("Localizable", "Drag Sorvane.app into the list"), "permissionSheet.reveal"},
        {"arrow.clockwise.circle", QT_TRANSLATE_NOOP("Localizable", "Reset + reprompt"),
         QT_TRANSLATE_NOOP("Localizable", "Clear stale TCC entry"), "permissionSheet.reset"},
    };
    for (const auto& help : helps) {
        auto* button = new Button(QString(), {.style = Button::Style::plain}, panel);
        button->setObjectName(QLatin1String(help.name));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button's contents sit in a layout of their own, while its text is empty. The height
        // is that of the tile with its margins: 8 + 30 + 8 = 46.
        button->setMinimumHeight(46);
        // With no text on the button itself, assistive tools would otherwise have no name to read.
        button->setAccessibleName(Localizable::tr(help.title));
        auto* label = Design::row(10, button, {10, 8, 10, 8});
        auto* tile = new IconTile(QString::fromLatin1(help.symbol), {.tint = Tint::orange, .size = 30, .corner = 7},
                                  button);
        // Tile and labels lie on top of the button and would take the mouse from it; letting
        // events through makes the whole surface clickable.
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->addWidget(tile);
        auto* texts = Design::column(1);
        auto* title = new ToneLabel(Localizable::tr(help.title), 12.5, QFont::DemiBold, TextTone::primary(), button);
        auto* subtitle = new ToneLabel(Localizable::tr(help.subtitle), 10.5, QFont::Normal, TextTone::secondary(),
                                       button);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        label->addLayout(texts);
        label->addStretch();
        row->addWidget(button, 1);
    }
    column->addLayout(row);
    connect(panel->findChild<QPushButton*>(QStringLiteral("permissionSheet.reveal")), &QPushButton::clicked, this,
            [this] { manager_.revealAppInFinder(); });
    connect(panel->findChild<QPushButton*>(QStringLiteral("permissionSheet.reset")), &QPushButton::clicked, this,
            [this] { coordinator_.resetAndReprime(); });
    return panel;
}

// Display only, with no control of its own. refreshAccess() swaps it in when the coordinator
// reports access.
QWidget* PermissionSheet::makeGrantedFace()
{
    auto* face = new QWidget(this);
    auto* column = Design::column(10, face, {0, 28, 0, 28});
    column->addWidget(new SuccessMedal(Tint::green, 72, face), 0, Qt::AlignHCenter);
    column->addWidget(new ToneLabel(Localizable::tr("Access granted"), 15, QFont::Bold, TextTone::primary(), face), 0,
                      Qt::AlignHCenter);
    column->addWidget(new ToneLabel(Localizable::tr("Retrying the operation now."), 11.5, QFont::Normal,
                                    TextTone::secondary(), face),
                      0, Qt::AlignHCenter);
    return face;
}

// Takes the place of both other faces on a desktop and never changes after it is built.
QWidget* PermissionSheet::makeNoPermissionFace()
{
    auto* face = new QWidget(this);
    face->setObjectName(QStringLiteral("permissionSheet.noPermission"));
    auto* column = Design::column(0, face, {22, 18, 22, 18});
    auto* line = new ToneLabel(Localizable::tr("There is no privacy list to add Sorvane to on this system: it reads "
                                               "what your account may read."),
                               12, QFont::Normal, TextTone::secondary(), face);
    line->setWordWrap(true);
    column->addWidget(line);
    return face;
}

QWidget* PermissionSheet::makeFooter()
{
    auto* footer = new QWidget(this);
    auto* row = Design::row(12, footer, {22, 14, 22, 14});
    auto* skip = linkButton(Localizable::tr("Skip for now"), false, true, footer);
    skip->setObjectName(QStringLiteral("permissionSheet.skip"));
    connect(skip, &QPushButton::clicked, this, [this] {
        if (ended_)
            return;
        // A pending look must not turn the skip into a retry. The sheet stays open here; the host
        // closes it once the coordinator reports that the request has ended.
        retryCheck_.stop();
        coordinator_.dismiss(false);
    });
    row->addWidget(skip);
    row->addStretch();
    retryButton_ = new Button(noPermissionHere_ ? Localizable::tr("Retry") : Localizable::tr("I granted it — retry"),
                              {.style = Button::Style::prominent}, footer);
    retryButton_->setObjectName(QStringLiteral("permissionSheet.retry"));
    // In a dialog, an auto-default button becomes the default when it gets the focus. Turning that
    // off leaves Return with the button that opens the settings.
    retryButton_->setAutoDefault(false);
    connect(retryButton_, &QPushButton::clicked, this, &PermissionSheet::pressRetry);
    row->addWidget(retryButton_);
    return footer;
}

// Asks the coordinator to look again and reads the result only after retryCheckDelay. The request
// ends with a retry if access is there by then, and otherwise stays open.
void PermissionSheet::pressRetry()
{
    if (ended_)
        return;
    // Nothing to wait for here: the work runs again at once.
    if (noPermissionHere_) {
        coordinator_.dismiss(true);
        return;
    }
    coordinator_.refreshStatus();
    // A second press within the wait does not add a second look.
    if (!retryCheck_.isActive())
        retryCheck_.start();
}

void PermissionSheet::refreshAccess()
{
    // The badge reads the state while painting, so it only has to be told to repaint.
    badge_->update();
    if (noPermissionHere_) {
        subtitle_->setText(Localizable::tr("This system asks for no separate permission: Sorvane can reach the places "
                                           "it cleans."));
        return;
    }
    const bool granted = coordinator_.hasFullDiskAccess();
    subtitle_->setText(granted ? Localizable::tr("Access granted. Retrying…")
                               : Localizable::tr("1-tap setup. We'll detect the change automatically."));
    // Each part is set from the same value in both directions, so access that is withdrawn again
    // brings the request face and the retry button back. Skip stays available in either state.
    requestFace_->setVisible(!granted);
    grantedFace_->setVisible(granted);
    retryButton_->setVisible(!granted);
}

void PermissionSheet::refreshContext()
{
    title_->setText(noPermissionHere_ ? Localizable::tr("No permission needed") : coordinator_.context().headline());
}

// Rebuilds the list from scratch on every change. Whether the disclosure is open is not touched,
// so a list the user has opened stays open.
void PermissionSheet::refreshPaths()
{
    // There is no blocked section on a desktop.
    if (!blocked_)
        return;
    const QStringList& paths = coordinator_.failedItemPaths();
    blocked_->setVisible(!paths.isEmpty());
    blockedToggle_->setText(Localizable::tr("%n blocked path(s)", int(paths.size())));
    QLayout* lines = blockedLines_->layout();
    // takeAt() only removes the item from the layout. The item does not own its widget, so both
    // are deleted here, and the loop ends when takeAt() returns null.
    while (QLayoutItem* item = lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype index = 0; index < std::min<qsizetype>(paths.size(), shownPathCount); ++index)
        lines->addWidget(pathLine(paths[index], blockedLines_));
    // The toggle counts all paths, while at most shownPathCount are listed. With two paths beyond
    // that limit, the last line reads "+ 2 more"; with exactly the limit there is no such line.
    if (paths.size() > shownPathCount) {
        auto* more = new ToneLabel(Localizable::tr("+ %n more", int(paths.size() - shownPathCount)), 10.5,
                                   QFont::Normal, TextTone::tertiary(), blockedLines_);
        more->setObjectName(QStringLiteral("permissionSheet.more"));
        lines->addWidget(more);
    }
}

bool PermissionSheet::showsGrantedFace() const
{
    // isHidden() tells whether this face itself was hidden, whereas isVisible() would also be
    // false while the sheet is not on screen. On a desktop the face does not exist and the answer
    // is false.
    return grantedFace_ && !grantedFace_->isHidden();
}

QString PermissionSheet::headline() const
{
    return title_->text();
}

QString PermissionSheet::subtitle() const
{
    return subtitle_->text();
}

QStringList PermissionSheet::blockedLines() const
{
    QStringList shown;
    // Only the section as a whole is tested, so the lines are returned even while the disclosure
    // is closed.
    if (!blocked_ || blocked_->isHidden())
        return shown;
    for (const QLabel* label : blockedLines_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        shown.append(label->text());
    return shown;
}

// Called by the host when the request is already over. It uses done() rather than reject(), since
// reject() is the path that ends a request, and marks the sheet ended first so a late press or
// timer does nothing.
void PermissionSheet::closeForEndedRequest()
{
    ended_ = true;
    retryCheck_.stop();
    done(QDialog::Rejected);
}

void PermissionSheet::reject()
{
    // Escape, the window's close button or the presenting window going
    // away. Only a request this sheet still shows is ended; one that has
    // already ended, and any newer one, is left alone.
    if (!ended_) {
        // Set before dismiss(), because the coordinator's signal can lead through the host back
        // into this sheet, which must by then count its request as ended.
        ended_ = true;
        retryCheck_.stop();
        if (coordinator_.isRequesting())
            coordinator_.dismiss(false);
    }
    // Runs in every case, so the dialog closes even when there was no request left to end.
    QDialog::reject();
}

void PermissionSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A sheet can be shown more than once, and a running pulse is not started again. Under Reduce
    // Motion the value stays at 0, so the dot rests small and at full opacity.
    if (pulse_ && !Motion::reduced() && pulse_->state() != QAbstractAnimation::Running)
        pulse_->start();
}

void PermissionSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is resolved from the current palette at each paint, so a switch between light and
    // dark is followed without stored state.
    painter.fillRect(rect(), Surface::window.resolve(appearanceOf(palette())));
}
