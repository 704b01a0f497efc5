#include "views/Components/PathLabel.h"

#include "models/Localizable.h"
#include "views/Components/PlainToolTip.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>

PathLabel::PathLabel(double points, QFont::Weight weight, Design::TextTone tone, QWidget* parent, bool monospaced)
    : Design::ToneLabel(QString(), points, weight, tone, parent)
{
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
    path_ = path;
    setToolTip(plainToolTip(path));
    setAccessibleName(path);
    elide();
}

QSize PathLabel::minimumSizeHint() const
{
    // An ellipsis and a little of each end, on one line.
    const QSize line = ToneLabel::minimumSizeHint();
    return QSize(std::min(line.width(), fontMetrics().horizontalAdvance(QStringLiteral("/…/"))), line.height());
}

void PathLabel::resizeEvent(QResizeEvent* event)
{
    ToneLabel::resizeEvent(event);
    elide();
}

void PathLabel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(Localizable::tr("Copy"));
    connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(path_); });
    menu.exec(event->globalPos());
}

void PathLabel::elide()
{
    // Shown whole when it fits, so that a selection takes the whole path.
    const QString shown = fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(0, contentsRect().width()));
    if (shown != text())
        setText(shown);
}
