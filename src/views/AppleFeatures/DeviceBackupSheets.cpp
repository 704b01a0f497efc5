/*
 * Builds the wording and the widgets around moving device backups to the Trash: the question asked
 * beforehand and the report shown afterwards. Neither widget moves anything itself. The
 * confirmation passes a press of its destructive button to a `confirm` callback and the report
 * passes its dismissal to a `dismiss` callback, so the code that creates them does the work. Both
 * turn their input into labels while being constructed and keep no reference to it, so a changed
 * list needs a new widget. The free functions below supply the translated texts and the small line
 * and disclosure widgets they are put together from.
 */
#include "views/AppleFeatures/DeviceBackupSheets.h"

#include "logic/utilities/AppIdentity.h"
#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "views/Components/PathLabel.h"
#include "views/design/Button.h"
#include "views/design/Components.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>

using namespace Design;

namespace DeviceBackupPresenter {

namespace {

// Hands both English forms and the count to the translation lookup, which picks the form and fills
// in %n. A count of 1 gives "Move 1 backup to the Trash?", 2 gives "Move 2 backups to the Trash?".
// The count is narrowed to int for that call.
QString counted(qsizetype count, const char* one, const char* many)
{
    return Localizable::tr(one, many, int(count));
}

}  // namespace

QString confirmationTitle(qsizetype count)
{
    return counted(count, "Move %n backup to the Trash?", "Move %n backups to the Trash?");
}

QString reportTitle(qsizetype count)
{
    return counted(count, "%n backup moved to the Trash", "%n backups moved to the Trash");
}

QString issuesTitle(qsizetype count)
{
    return counted(count, "%n backup location could not be included", "%n backup locations could not be included");
}

QString selectedText(qsizetype count)
{
    // The placeholder is part of the translatable text, so a translation may put the number
    // anywhere but has to keep "%lld" literally; otherwise nothing is replaced and the count is
    // lost.
    return Localizable::tr("%lld selected").replace(QStringLiteral("%lld"), QString::number(count));
}

// With issues, an empty list does not prove that there are no backups, because some locations
// could not be included. The text then points to the issues instead of saying that none were
// found.
QString emptyText(bool hasIssues)
{
    return hasIssues ? Localizable::tr("No backups are available to select. Review the scan issues above.")
                     : Localizable::tr("No complete local device backups were found.");
}

QString modifiedText(const QDateTime& date)
{
    const QLocale locale;
    // Converted before it is split into day and time, so both parts belong to the same zone: 23:30
    // UTC on Mar 5 reads as Mar 6, 1:30 in a zone two hours ahead.
    const QDateTime local = date.toLocalTime();
    // The order of month, day and year is fixed by the pattern; the locale supplies the month's
    // name and the whole form of the time.
    const QString when = locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ")
                         + locale.toString(local.time(), QLocale::ShortFormat);
    return Localizable::tr("Modified %@").replace(QStringLiteral("%@"), when);
}

QString progressText(bool removing)
{
    return removing ? Localizable::tr("Checking and moving selected backups to the Trash…")
                    : Localizable::tr("Checking local backups…");
}

}  // namespace DeviceBackupPresenter

// Takes ownership of `content` by reparenting it to the returned group, so a caller may create it
// without a parent and must not delete it separately.
QWidget* makeDisclosure(const QString& title, QWidget* content, QWidget* parent)
{
    auto* group = new QWidget(parent);
    auto* layout = Design::column(6, group);
    auto* toggle = new DisclosureButton(title, group);
    toggle->setObjectName(QStringLiteral("disclosure"));
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    content->setParent(group);
    // Hidden explicitly, so that showing the group later does not show the content with it; only
    // the toggle does that.
    content->setVisible(false);
    layout->addWidget(content);
    // `content` is the connection's context object, so the connection ends with it and the lambda
    // cannot run on a destroyed widget.
    QObject::connect(toggle, &QAbstractButton::toggled, content, [content](bool on) { content->setVisible(on); });
    return group;
}

QWidget* makePlainLine(const QString& text, double points, QWidget* parent)
{
    auto* label = new ToneLabel(text, points, QFont::Normal, TextTone::secondary(), parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

PathLabel* makePathLine(const QString& path, double points, QWidget* parent)
{
    auto* label = new PathLabel(points, QFont::Normal, TextTone::secondary(), parent);
    label->setPath(path);
    return label;
}

// `canRemove` is read once, here: it sets the move button's enabled state and decides whether the
// waiting line exists. The sheet does not follow a scan or cleanup that ends while it is open. An
// empty `confirm` is allowed; the sheet then just closes.
DeviceBackupConfirmation::DeviceBackupConfirmation(const QList<DeviceBackup>& backups, bool canRemove,
                                                   std::function<void()> confirm, QWidget* parent)
    : QDialog(parent)
{
    namespace P = DeviceBackupPresenter;
    setObjectName(QStringLiteral("deviceBackupConfirmation"));
    setWindowModality(Qt::WindowModal);
    // The heading is the sheet's own first line, not its title bar's.
    setWindowTitle(AppIdentity::name());
    setFixedWidth(560);
    // The fixed sheet width less the 24 margins on both sides, 560 - 48 = 512. The notes wrap at
    // this width, so their height is already known when the sheet is sized at the end.
    constexpr int textWidth = 560 - 2 * 24;
    auto* layout = Design::column(12, this, {24, 24, 24, 24});
    auto* title = new ToneLabel(P::confirmationTitle(backups.size()), 15, QFont::DemiBold, TextTone::primary(), this);
    title->setObjectName(QStringLiteral("deviceBackupConfirmation.title"));
    layout->addWidget(title);
    auto* warning = new ToneLabel(Localizable::tr("Removing your only backup prevents you from restoring that device "
                                                  "from this Mac. Disconnect devices and stop any active backups "
                                                  "before continuing."),
                                  12, QFont::Normal, TextTone::secondary(), this);
    warning->setWrapWidth(textWidth);
    layout->addWidget(warning);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("deviceBackupConfirmation.list"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, and with the horizontal bar off, long paths have to
    // shorten rather than scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    auto* rows = Design::column(8, list);
    for (const DeviceBackup& backup : backups) {
        auto* row = Design::column(2);
        PathLabel* path = makePathLine(backup.path, 11, list);
        path->setTone(TextTone::primary());
        row->addWidget(path);
        row->addWidget(new ToneLabel(ByteCountFormatter::string(backup.allocatedSize), 11, QFont::Normal,
                                     TextTone::secondary(), list));
        rows->addLayout(row);
    }
    // Takes up spare height, so a few rows stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    // The sheet's backdrop shows through (setWidget turns filling on).
    list->setAutoFillBackground(false);
    // Must come after the rows are added, since the hint is measured from them. A list 90 high
    // gets exactly 90; one 400 high is held at 220 and scrolls.
    scroll->setFixedHeight(std::min(220, list->sizeHint().height()));
    layout->addWidget(scroll);

    auto* note = new ToneLabel(Localizable::tr("Sorvane rechecks each selected backup before moving it. Emptying the "
                                               "Trash is a separate action."),
                               12, QFont::Normal, TextTone::secondary(), this);
    note->setWrapWidth(textWidth);
    layout->addWidget(note);
    if (!canRemove) {
        auto* wait = new ToneLabel(Localizable::tr("Wait for the current scan or cleanup to finish before moving "
                                                   "backups."),
                                   12, QFont::Normal, TextTone::secondary(), this);
        wait->setObjectName(QStringLiteral("deviceBackupConfirmation.wait"));
        wait->setWrapWidth(textWidth);
        layout->addWidget(wait);
    }

    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->setSpacing(8);
    cancel_ = new Design::Button(Localizable::tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("deviceBackupConfirmation.cancel"));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused auto-default
    // button takes over Return. It is turned off on both buttons so that "Cancel" remains the
    // default even while "Move to Trash" has the focus.
    cancel_->setAutoDefault(false);
    cancel_->setDefault(true);
    move_ = new Design::Button(Localizable::tr("Move to Trash"), {.style = Design::Button::Style::destructive}, this);
    move_->setObjectName(QStringLiteral("deviceBackupConfirmation.move"));
    move_->setAutoDefault(false);
    move_->setEnabled(canRemove);
    buttons->addWidget(cancel_);
    buttons->addWidget(move_);
    layout->addLayout(buttons);
    // Escape and Return answer "Cancel": a removal is only ever a deliberate
    // press of "Move to Trash", which comes after "Cancel" in the Tab order.
    QWidget::setTabOrder(cancel_, move_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The sheet closes before the callback starts, so whatever `confirm` does or opens is not
    // behind a modal sheet. Handlers of the dialog's accepted or finished signals run inside
    // accept(); they must not delete the dialog directly, because `confirm` is stored in this
    // connection and is still read afterwards.
    connect(move_, &QPushButton::clicked, this, [this, confirm = std::move(confirm)] {
        accept();
        if (confirm)
            confirm();
    });
    // Done last, when all lines, including the optional waiting one, count towards the height.
    resize(560, sizeHint().height());
}

// The title counts only the backups that were moved, so a removal where everything failed still
// gets a report, with a count of 0 and its error lines. The widget does not hide or delete itself;
// `dismiss` has to take it away.
DeviceBackupRemovalReport::DeviceBackupRemovalReport(const DeviceBackupRemovalResult& result,
                                                     std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
{
    namespace P = DeviceBackupPresenter;
    setObjectName(QStringLiteral("appleFeatures.backupReport"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new CardSurface({.padding = 16, .elevation = CardElevation::flat, .cornerRadius = 10}, this);
    outer->addWidget(card);
    auto* layout = card->contentLayout();
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* title = new ToneLabel(P::reportTitle(result.removedPaths.size()), 13, QFont::Medium, TextTone::primary(), card);
    title->setObjectName(QStringLiteral("appleFeatures.backupReport.title"));
    header->addWidget(title);
    header->addStretch(1);
    auto* close = new Design::Button(Localizable::tr("Dismiss report"), {.style = Design::Button::Style::plain}, card);
    close->setObjectName(QStringLiteral("appleFeatures.backupReport.dismiss"));
    // `dismiss` runs inside the button's own clicked signal, so an owner that removes the report
    // there should use deleteLater rather than delete it at once. With an empty callback the press
    // does nothing.
    connect(close, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss)
            dismiss();
    });
    header->addWidget(close);
    layout->addLayout(header);
    auto* note = new ToneLabel(Localizable::tr("Moving backups to the Trash does not free disk space. Emptying the "
                                               "Trash is a separate action."),
                               12, QFont::Normal, TextTone::secondary(), card);
    note->setWordWrap(true);
    layout->addWidget(note);
    // Errors are shown unfolded, one line each in the order of the result. The lines share one
    // object name, so a lookup by name has to expect several.
    for (const QString& error : result.errors) {
        QWidget* line = makePlainLine(error, 12, card);
        line->setObjectName(QStringLiteral("appleFeatures.backupReport.error"));
        layout->addWidget(line);
    }
    // Without moved paths the group is left out, as its toggle would open onto nothing.
    if (!result.removedPaths.isEmpty()) {
        // Created without a parent because makeDisclosure adopts it.
        auto* paths = new QWidget;
        auto* list = Design::column(4, paths);
        for (const QString& path : result.removedPaths)
            list->addWidget(makePathLine(path, 10.5, paths));
        QWidget* group = makeDisclosure(Localizable::tr("Moved paths"), paths, card);
        group->setObjectName(QStringLiteral("appleFeatures.backupReport.paths"));
        layout->addWidget(group);
    }
}
