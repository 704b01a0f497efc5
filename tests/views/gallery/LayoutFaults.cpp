/*
 * Walks the visible widgets inside a window and returns a line of text for each place where
 * something is squeezed, cut off or drawn over. Every such widget has its layout checked, and its
 * content width too if it is a scroll area. Only texts and controls then go through the checks of
 * their own size and of what their ancestors show, and the visible texts are compared in pairs at
 * the end. The checks append to one list and change no widget. They read sizes as they stand, so
 * the window must be shown and laid out first.
 */
#include "views/gallery/Gallery.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace Gallery {

namespace {

// Builds the name a fault line gives a widget: class, then object name, then text, as in
// QLabel#title "Smart Scan". The parts that are empty are left out.
QString describe(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    // Line breaks and runs of spaces become single spaces, so the fault stays on one line.
    text = text.simplified();
    // A text of 48 characters stays whole; one of 49 keeps its first 47 and gets an ellipsis,
    // which makes 48 again.
    if (text.size() > 48)
        text = text.left(47) + QChar(0x2026);
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    return text.isEmpty() ? name : name + QStringLiteral(" \"") + text + QLatin1Char('"');
}

QString sizeText(const QSize& size)
{
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

// False for a button with only an icon and for a label without text, so neither takes part in the
// text size and overlap checks.
bool showsText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().trimmed().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return !button->text().trimmed().isEmpty();
    return false;
}

// The controls and texts whose every pixel the person must be able to see.
bool isChecked(const QWidget* widget)
{
    // A button without text still counts here: its own size is not measured, but an ancestor that
    // cuts it is reported.
    return showsText(widget) || qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QComboBox*>(widget);
}

// Inside a list or table the rows are drawn by delegates; editors and index
// widgets there are the view's business.
bool insideItemView(const QWidget* widget, const QWidget& window)
{
    // The walk starts at the parent, so the view itself is still checked while everything inside
    // it is passed over.
    for (const QWidget* p = widget->parentWidget(); p && p != &window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// A text or control smaller than what it needs to show itself whole.
void checkOwnSize(const QWidget* widget, QStringList& faults)
{
    const QSize size = widget->size();
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && showsText(label)) {
        if (label->wordWrap()) {
            // The height of wrapped text depends on the width it has now: the narrower the label,
            // the more lines it needs.
            const int needed = label->heightForWidth(size.width());
            if (needed > size.height())
                faults << describe(widget) + QStringLiteral(": wrapped text needs ") + QString::number(needed)
                              + QStringLiteral(" px of height, has ") + QString::number(size.height());
            return;
        }
        const QSize needed = label->minimumSizeHint();
        if (needed.width() > size.width() || needed.height() > size.height())
            faults << describe(widget) + QStringLiteral(": text needs ") + sizeText(needed) + QStringLiteral(", has ")
                          + sizeText(size);
        return;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && showsText(button)) {
        // A style may ask more than the text needs (a minimum button
        // width); what must fit is the text, its icon and a little room.
        const QFontMetrics metrics(button->font());
        // The icon takes its width plus 4 px, and the next line adds 8 px of room: a 16 px icon
        // beside a 40 px text asks for 64 px.
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const QSize text(metrics.horizontalAdvance(button->text()) + icon + 8, metrics.height());
        // Takes the smaller of the two in each direction. If the style asks for 80 px and the text
        // for 48, a button 60 px wide passes.
        const QSize needed = button->sizeHint().boundedTo(text);
        if (needed.width() > size.width() || needed.height() > size.height())
            faults << describe(widget) + QStringLiteral(": button needs ") + sizeText(needed)
                          + QStringLiteral(", has ") + sizeText(size);
    }
}

// The content of a scroll area is a child of its viewport, not of the area, so a walk up the
// parents meets the viewport first. Null gives null, and so does a scroll bar of the area.
const QAbstractScrollArea* scrollAreaOfViewport(const QWidget* widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget ? widget->parentWidget() : nullptr);
    return area && area->viewport() == widget ? area : nullptr;
}

bool scrolls(const QScrollBar* bar, Qt::ScrollBarPolicy policy)
{
    // A bar that is switched off can still have a range, but the person gets no bar to move, so it
    // counts as not scrolling.
    return policy != Qt::ScrollBarAlwaysOff && bar->maximum() > bar->minimum();
}

// Follows the widget up to the window: every ancestor shows all of it,
// except a scroll area that can scroll to what lies beyond its viewport.
void checkReach(const QWidget* widget, const QWidget& window, QStringList& faults)
{
    // Starts in the widget's own coordinates and is moved into those of each parent on the way up.
    // A button 110 px wide at the left edge of a 60 px holder spans 0 to 109 against 0 to 59, and
    // is reported as cut. The first ancestor that fails ends the walk, so a widget gets at most
    // one fault here.
    QRect shown = widget->rect();
    const QWidget* child = widget;
    // Testing the child instead of the parent lets the window itself be checked as the last
    // ancestor.
    for (const QWidget* parent = widget->parentWidget(); parent && child != &window;
         child = parent, parent = parent->parentWidget()) {
        shown.translate(child->pos());
        const QRect area = parent->rect();
        if (const QAbstractScrollArea* scroll = scrollAreaOfViewport(parent)) {
            const bool wide = shown.left() < area.left() || shown.right() > area.right();
            const bool tall = shown.top() < area.top() || shown.bottom() > area.bottom();
            if (wide && !scrolls(scroll->horizontalScrollBar(), scroll->horizontalScrollBarPolicy())) {
                faults << describe(widget) + QStringLiteral(": runs past the side of ") + describe(scroll)
                              + QStringLiteral(", which does not scroll sideways");
                return;
            }
            if (tall && !scrolls(scroll->verticalScrollBar(), scroll->verticalScrollBarPolicy())) {
                faults << describe(widget) + QStringLiteral(": runs past the end of ") + describe(scroll)
                              + QStringLiteral(", which does not scroll");
                return;
            }
        } else if (!area.contains(shown)) {
            faults << describe(widget) + QStringLiteral(" at ") + sizeText(shown.size())
                          + QStringLiteral(" is cut by ") + describe(parent) + QStringLiteral(" (")
                          + sizeText(area.size()) + QLatin1Char(')');
            return;
        }
        // What lies beyond a scrolling viewport can be scrolled to, so only the part inside it is
        // held against the ancestors further out.
        shown &= area;
        if (shown.isEmpty())
            return;  // scrolled out of view
    }
}

// A widget squeezed below what its layout needs overlaps or cuts its children.
void checkLayout(const QWidget* widget, QStringList& faults)
{
    const QLayout* layout = widget->layout();
    // A viewport may be smaller than what it holds, so a lack of room there is no fault of its
    // layout.
    if (!layout || scrollAreaOfViewport(widget))
        return;
    const QSize size = widget->size();
    const QSize minimum = layout->totalMinimumSize();
    // With wrapped text in the layout the height must be asked for at the present width; the plain
    // minimum height does not take that width into account.
    const int height =
        layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(size.width()) : minimum.height();
    if (minimum.width() > size.width() || height > size.height())
        faults << describe(widget) + QStringLiteral(": its layout needs ")
                      + sizeText(QSize(minimum.width(), height)) + QStringLiteral(", has ") + sizeText(size);
}

// The part of the widget its ancestors show, in global coordinates.
QRect shownRect(const QWidget* widget)
{
    // Global coordinates let texts with different parents be compared. A text scrolled wholly out
    // of view ends as an empty rectangle, which overlaps nothing.
    QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    for (const QWidget* p = widget->parentWidget(); p && !shown.isEmpty(); p = p->parentWidget())
        shown &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    return shown;
}

bool isAncestor(const QWidget* ancestor, const QWidget* widget)
{
    for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

}  // namespace

QStringList layoutFaults(const QWidget& window)
{
    QStringList faults;
    QList<const QWidget*> texts;
    const QList<QWidget*> all = window.findChildren<QWidget*>();
    for (const QWidget* widget : all) {
        // Dialogs and popups that are children of this window are windows of their own and are
        // skipped. In a window not yet shown no widget is visible, so the list comes back empty.
        if (!widget->isVisible() || widget->window() != &window || insideItemView(widget, window))
            continue;
        checkLayout(widget, faults);
        // A page's column is never wider than the room it is shown in.
        if (const auto* scroll = qobject_cast<const QScrollArea*>(widget);
            scroll && scroll->widget() && scroll->widget()->width() > scroll->viewport()->width())
            faults << describe(scroll) + QStringLiteral(": its content is ")
                          + QString::number(scroll->widget()->width() - scroll->viewport()->width())
                          + QStringLiteral(" px wider than the room it has");
        if (!isChecked(widget))
            continue;
        checkOwnSize(widget, faults);
        checkReach(widget, window, faults);
        if (showsText(widget))
            texts << widget;
    }
    // No two texts on top of each other.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Starting after i compares each pair once and no text with itself.
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QWidget* a = texts[i];
            const QWidget* b = texts[j];
            // A label placed inside a button lies within it by design, so such a pair is no
            // overlap.
            if (isAncestor(a, b) || isAncestor(b, a))
                continue;
            if (shownRect(a).intersects(shownRect(b)))
                faults << describe(a) + QStringLiteral(" overlaps ") + describe(b);
        }
    }
    return faults;
}

}  // namespace Gallery
