/*
 * Shows a path in the eliding label it derives from: the full text is kept there, and the tooltip,
 * the accessible name and the Copy entry use it, not the shortened form.
 */
#include "views/Components/PathLabel.h"

#include "models/Localizable.h"
#include "views/Components/PlainToolTip.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>

PathLabel::PathLabel(double points, QFont::Weight weight, Design::TextTone tone, QWidget* parent, bool monospaced)
    : Design::ElidingLabel(QString(), points, weight, tone, parent)
{
    // Only the family is replaced; the size and weight given to the base class stay.
    if (monospaced) {
        QFont mono = font();
        mono.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        setFont(mono);
    }
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void PathLabel::setPath(const QString& path)
{
    setFullText(path);
    setToolTip(plainToolTip(path));
    setAccessibleName(path);
}

QSize PathLabel::minimumSizeHint() const
{
    // An ellipsis and a little of each end, on one line.
    const QSize line = ToneLabel::minimumSizeHint();
    // The smaller of the two widths counts, so a text narrower than "/…/" is not given more than
    // it needs.
    return QSize(std::min(line.width(), fontMetrics().horizontalAdvance(QStringLiteral("/…/"))), line.height());
}

void PathLabel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(Localizable::tr("Copy"));
    connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(fullText()); });
    // exec() returns once the menu is closed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}
