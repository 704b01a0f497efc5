/*
 * Draws and hit-tests one row of a list of cleanable items, and holds the model behind that list.
 * The model turns an item, its advice and its check state into a Presentation, freshly on each
 * request, and the delegate reads that value to paint, to resolve clicks and to pick tooltips.
 * Painting, clicking and tooltips all go through the same layout() for horizontal places, and
 * painting and tooltips share column() for the text lines, so what is drawn and what reacts stay
 * together. New rows, advice or selection reach the view through the model's setters, which report
 * the changed roles.
 */
#include "views/Cleanup/CleanupFileRow.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/SystemWords.h"
#include "viewmodels/AppState.h"
#include "views/Components/AIAdviceChip.h"
#include "views/Components/PlainToolTip.h"
#include "views/design/Icons.h"
#include "views/design/ToneLabel.h"
#include "views/design/Tokens.h"

#include <QAbstractItemView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

using namespace Design;

namespace CleanupFileRow {

namespace {

// Fixed widths for the date and size boxes keep those columns aligned from row to row, whatever
// their text.
constexpr int padding = 12;
constexpr int spacing = 12;
constexpr int checkboxSize = 15;
constexpr int iconBox = 25;
constexpr int dateBox = 78;
constexpr int sizeBox = 85;
constexpr int revealSize = 18;
constexpr int tagHeight = 18;

// Measuring and drawing must use the same font: column() and layout() size the row with these
// functions, and paint() draws with them.
QFont nameFont() { return Design::font(13, QFont::Medium); }
QFont detailFont() { return Design::font(11); }
QFont tagFont() { return Design::font(10, QFont::Medium); }
QFont sizeFont()
{
    // The style hint steers the fallback where no family called "monospace" is installed. Equal
    // digit widths let the right-aligned sizes line up.
    QFont font = Design::font(13, QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    return font;
}

// Only marked for translation here. toolTipAt() translates it when the tooltip is needed, since a
// static initialiser runs before a translator can be installed.
const char* reviewTooltip =
    QT_TRANSLATE_NOOP("Localizable", "Personal data or an optional cleanup action. Left unselected by default.");

int tagWidth()
{
    // Measured from the translated word, so the slot that layout() reserves grows with a longer
    // translation. The 12 pixels are the room around the text.
    return QFontMetrics(tagFont()).horizontalAdvance(Localizable::tr("Review")) + 12;
}

int badgeWidth(const QString& text) { return QFontMetrics(tagFont()).horizontalAdvance(text) + 12; }

// The height of the text column and where its lines start.
struct Column {
    int top = 0;
    int location = 0;
    // Stays 0 without a detail line, so test the Presentation's detail before using it.
    int detail = 0;
    int reason = 0;
};

// Centres the lines that are present as one block in the row. With a name height of 16, a detail
// font height of 14 and a row centre at 30, name and location take 16 + 18 = 34 pixels: top is 13
// and location 33.
Column column(const QRect& row, const Presentation& p)
{
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics detailMetrics(detailFont());
    const int line = detailMetrics.height() + 4;
    // The location line is counted unconditionally; detail and reason add a line each only when
    // set.
    const int height = nameMetrics.height() + line + (p.detail ? line : 0) + (p.reason ? line : 0);
    Column c;
    c.top = row.center().y() - height / 2;
    int y = c.top + nameMetrics.height() + 4;
    if (p.detail) {
        c.detail = y;
        y += line;
    }
    c.location = y;
    // Filled in even when there is no reason, so callers check the Presentation's reason first.
    c.reason = y + line;
    return c;
}

}  // namespace

// False for an empty path and for one that begins with the simctl runtime prefix, which is an
// identifier and not a place on disk. This one answer decides the icon, the location text, the
// reveal button and whether a context menu is filled.
bool hasRealPath(const CleanableItem& item)
{
    return !item.path.isEmpty() && !item.path.startsWith(QLatin1String(CleanableItem::simctlRuntimePrefix));
}

// Replaces characters one for one, so the length is unchanged and "\r\n" becomes two spaces.
// Without this a line break in a file name could split text meant for a single painted line.
QString singleLine(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return out;
}

// Without advice the Presentation is left as it was. Advice with an empty reason still gives a
// chip, but no reason line.
void showAdvice(Presentation& p, const std::optional<AIAdvice>& advice, AIAdvisorContext context)
{
    if (!advice)
        return;
    if (!advice->reason.isEmpty()) {
        p.reason = singleLine(advice->reason);
        p.reasonIsKeep = advice->verdict == AIAdvice::Verdict::keep;
    }
    p.chip = Localizable::tr(aiAdviceChipLook(advice->verdict, context).label);
    // Kept beside the label because paint() looks up the chip's tint from verdict and context.
    p.chipVerdict = advice->verdict;
    p.chipContext = context;
}

Presentation present(const CleanableItem& item, const std::optional<AIAdvice>& advice, bool checked,
                     const QString& home)
{
    Presentation p;
    p.isFile = hasRealPath(item);
    p.icon = p.isFile ? QStringLiteral("doc") : QStringLiteral("gearshape.2");
    p.name = singleLine(item.name);
    p.location = p.isFile ? singleLine(Paths::abbreviatingHome(item.path, home))
                          : Localizable::tr("Managed cleanup action");
    // The path as stored, because the visible location may be abbreviated, flattened and elided.
    p.locationToolTip = item.path;
    showAdvice(p, advice, AIAdvisorContext::cleanup);
    // Follows the item's own flag and not `checked`, so a row can be ticked and still carry the
    // tag.
    p.reviewTag = !item.isSelected;
    // The day is taken in local time: 23:30 UTC on a Monday shows as Tuesday at UTC+2. Without a
    // modification time the date stays unset and layout() gives its room to the text.
    if (item.lastModified)
        p.date = QLocale().toString(item.lastModified->toLocalTime().date(), QLocale::ShortFormat);
    p.size = ByteCountFormatter::string(item.size);
    p.checked = checked;
    p.checkboxLabel = Localizable::tr("Select %1").arg(item.name);
    p.revealLabel = SystemWords::tr("Reveal %1 in Finder").arg(item.name);
    return p;
}

// Places the check box and icon from the left and the rest from the right, leaving the middle to
// the text. For a file row 600 wide starting at 0, with a date but no tag or chip, text starts at
// 76, the size box at 473 and the date box at 383, so the text gets 371 - 76 = 295 pixels. Parts
// that are absent keep a null rectangle.
Geometry layout(const QRect& row, const Presentation& p)
{
    Geometry g;
    const int centre = row.center().y();
    int x = row.left() + padding;
    g.checkbox = QRect(x, centre - checkboxSize / 2, checkboxSize, checkboxSize);
    // Larger than the drawn box, to make it easier to hit: a box at 12 to 26 reacts from 2 to 32.
    // It ends before the icon at 39.
    g.checkboxHit = g.checkbox.adjusted(-padding + 2, -8, 6, 8);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the spacing.
    x = g.checkbox.right() + 1 + spacing;
    g.icon = QRect(x, centre - iconBox / 2, iconBox, iconBox);
    const int textLeft = g.icon.right() + 1 + spacing;

    int right = row.right() + 1 - padding;
    // The reveal button's place stays empty for a cleanup action, so that
    // sizes and dates line up down the list.
    const QRect revealSlot(right - revealSize, centre - revealSize / 2, revealSize, revealSize);
    if (p.isFile)
        g.reveal = revealSlot;
    right = revealSlot.left() - spacing;
    g.size = QRect(right - sizeBox, row.top(), sizeBox, row.height());
    right = g.size.left() - spacing;
    if (p.date) {
        g.date = QRect(right - dateBox, row.top(), dateBox, row.height());
        right = g.date.left() - spacing;
    }
    if (p.reviewTag) {
        const int width = tagWidth();
        g.tag = QRect(right - width, centre - tagHeight / 2, width, tagHeight);
        right = g.tag.left() - spacing;
    }
    if (p.chip) {
        const QSize chip = AIAdviceChip::chipSize(*p.chip);
        g.chip = QRect(QPoint(right - chip.width(), centre - chip.height() / 2), chip);
        right = g.chip.left() - spacing;
    }
    // Clamped at 0 so that a narrow row with many parts does not give a negative width.
    g.text = QRect(textLeft, row.top() + 9, std::max(0, right - textLeft), row.height() - 18);
    return g;
}

// Returns false and leaves the menu untouched for an item without a real path. The three callbacks
// must be callable, since they are invoked without a check. They are moved into connections that
// have the menu as context and so end with it.
bool fillMenu(QMenu& menu, const CleanableItem& item, bool busy, std::function<void()> reveal,
              std::function<void()> copyPath, std::function<void()> exclude)
{
    if (!hasRealPath(item))
        return false;
    QObject::connect(menu.addAction(SystemWords::tr("Reveal in Finder")), &QAction::triggered, &menu,
                     [reveal = std::move(reveal)] { reveal(); });
    QObject::connect(menu.addAction(Localizable::tr("Copy path")), &QAction::triggered, &menu,
                     [copyPath = std::move(copyPath)] { copyPath(); });
    menu.addSeparator();
    QAction* excludeAction = menu.addAction(Localizable::tr("Always exclude from cleanup"));
    // Read once, while the menu is filled; a menu already open does not follow a later change of
    // the busy state.
    excludeAction->setEnabled(!busy);
    QObject::connect(excludeAction, &QAction::triggered, &menu, [exclude = std::move(exclude)] { exclude(); });
    return true;
}

// ---- Model ----

Model::Model(AppState& state, QString home, QObject* parent)
    : ListRowModel(parent), state_(state), home_(std::move(home))
{
}

// Nothing is cached here, so a setter only has to store its data and report the roles that depend
// on it.
QVariant Model::rowData(const CleanableItem& item, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return singleLine(item.name);
    case Qt::AccessibleTextRole:
        return Localizable::tr("Select %1").arg(item.name);
    case Qt::CheckStateRole:
        return isChecked(item) ? Qt::Checked : Qt::Unchecked;
    case ItemRole:
        return QVariant::fromValue(item);
    case AdviceRole: {
        // An invalid QVariant stands for no advice, so a reader can tell it from advice with an
        // empty reason.
        const std::optional<AIAdvice> advice = adviceFor(item.id);
        return advice ? QVariant::fromValue(*advice) : QVariant();
    }
    case PresentationRole:
        return QVariant::fromValue(look_.present ? look_.present(item, adviceFor(item.id), isChecked(item))
                                                 : present(item, adviceFor(item.id), isChecked(item), home_));
    default:
        return {};
    }
}

// Either callback may be empty; rowData() then falls back to present() and isChecked() to the
// state object.
void Model::setRows(Rows rows)
{
    look_ = std::move(rows);
    touchAll();
}

bool Model::isChecked(const CleanableItem& item) const
{
    return look_.isChecked ? look_.isChecked(item) : state_.isItemSelected(item);
}

Qt::ItemFlags Model::flags(const QModelIndex& index) const
{
    // Not user-checkable: the delegate alone turns a click into a toggle, so
    // one click is one toggle.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// When ids, paths, sizes and names match in the same order, the rows are replaced in place and
// reported as changed. Any difference, such as one item with a new size, goes through resetRows()
// instead.
void Model::setItems(QList<CleanableItem> items)
{
    bool same = items.size() == rows_.size();
    for (qsizetype i = 0; same && i < items.size(); ++i)
        same = items[i].id == rows_[i].id && items[i].path == rows_[i].path && items[i].size == rows_[i].size
               && items[i].name == rows_[i].name;
    if (same) {
        // Replaced even though they compare equal, because fields outside the comparison, such as
        // the modification time, may differ.
        rows_ = std::move(items);
        touchAll();
        return;
    }
    resetRows(std::move(items));
}

void Model::setAdvice(QHash<QUuid, AIAdvice> advice)
{
    advice_ = std::move(advice);
    touchAll({AdviceRole, PresentationRole});
}

// Returns a copy, which stays valid after setAdvice() replaces the table.
std::optional<AIAdvice> Model::adviceFor(const QUuid& id) const
{
    const auto found = advice_.constFind(id);
    return found == advice_.constEnd() ? std::nullopt : std::optional(*found);
}

// Walks the rows and not the advice table, so advice for an item that is not listed does not
// count.
bool Model::anyReason() const
{
    if (advice_.isEmpty())
        return false;
    for (const CleanableItem& item : rows_) {
        const auto found = advice_.constFind(item.id);
        if (found != advice_.constEnd() && !found->reason.isEmpty())
            return true;
    }
    return false;
}

// The check mark is painted from the Presentation, so reporting the check state role alone would
// not cover what the delegate reads.
void Model::selectionChanged() { touchAll({Qt::CheckStateRole, PresentationRole}); }

// ---- Delegate ----

namespace {

// These values must stay different from ListRowDelegate::noPart.
enum Part { checkboxPart = 1, revealPart };

Presentation presentationOf(const QModelIndex& index)
{
    return index.data(Model::PresentationRole).value<Presentation>();
}

int partAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos)
{
    const Presentation p = presentationOf(index);
    const Geometry g = layout(option.rect, p);
    if (g.checkboxHit.contains(pos))
        return checkboxPart;
    // The isFile test is needed: a null rectangle grown by 4 pixels runs from -4 to 3 and would
    // catch points near the origin.
    return p.isFile && g.reveal.adjusted(-4, -4, 4, 4).contains(pos) ? revealPart : ListRowDelegate::noPart;
}

}  // namespace

Delegate::Delegate(QObject* parent)
    : ListRowDelegate(
          {.rowHeight = rowHeight, .fallbackWidth = 600},
          {.partAt = partAt,
           .clicked =
               [this](QAbstractItemModel*, const QModelIndex& index, int pressedPart, int releasedPart) {
                   // Pressing on one part and releasing on another does nothing.
                   if (pressedPart != releasedPart)
                       return;
                   const CleanableItem item = index.data(Model::ItemRole).value<CleanableItem>();
                   // Whatever is not the check box counts as reveal, so a further part needs its
                   // own branch here.
                   if (releasedPart == checkboxPart)
                       Q_EMIT toggle(item);
                   else
                       Q_EMIT reveal(item);
               },
           .toolTipAt = [](const QStyleOptionViewItem& option, const QModelIndex& index,
                           const QPoint& pos) -> std::optional<QString> {
               return plainToolTip(toolTipAt(presentationOf(index), option.rect, pos));
           },
           .rowHeight = [this](const QModelIndex&) {
               // The index is ignored: all rows get the same height, and one without a reason just
               // has its fewer lines centred by column().
               return rowHeight + (tallRows() ? lineHeight : 0) + (detail_ ? lineHeight : 0);
           }},
          parent)
{
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Presentation p = index.data(Model::PresentationRole).value<Presentation>();
    const Appearance appearance = appearanceOf(option.palette);
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    const QColor primary = primaryText(appearance);
    const QColor secondary = secondaryText(appearance);
    const Geometry g = layout(option.rect, p);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the whole row fades together; restore() undoes it.
    if (!enabled)
        painter->setOpacity(0.5);
    if (option.state.testFlag(QStyle::State_MouseOver) && enabled)
        painter->fillRect(option.rect, withAlpha(primary, 0.03));

    // Separator.
    painter->setPen(QPen(withAlpha(primary, 0.08), 1));
    // Half a pixel below bottom() is the centre of the last pixel row, which keeps the one-pixel
    // line sharp under antialiasing.
    painter->drawLine(QPointF(g.text.left(), option.rect.bottom() + 0.5),
                      QPointF(option.rect.right() - padding, option.rect.bottom() + 0.5));

    // Check box.
    const QRectF box = QRectF(g.checkbox).adjusted(0.5, 0.5, -0.5, -0.5);
    if (p.checked) {
        painter->setPen(Qt::NoPen);
        // Teal stands in when the Presentation has no tint.
        painter->setBrush(p.tint.value_or(Tint::teal).resolve(appearance));
        painter->drawRoundedRect(box, 4, 4);
        QPainterPath tick;
        tick.moveTo(box.left() + 3.5, box.center().y());
        tick.lineTo(box.left() + 6.3, box.bottom() - 4);
        tick.lineTo(box.right() - 3.2, box.top() + 4);
        painter->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    } else {
        painter->setPen(QPen(withAlpha(primary, 0.35), 1));
        painter->setBrush(withAlpha(primary, 0.03));
        painter->drawRoundedRect(box, 4, 4);
    }

    // Icon, on a tile of its tint when it has one.
    if (p.tint) {
        const QColor tint = p.tint->resolve(appearance);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(tint, 0.15));
        painter->drawRoundedRect(QRectF(g.icon), 7, 7);
        // The inset of 5 leaves a 15 pixel glyph on the 25 pixel tile; without a tile the glyph is
        // 18 pixels.
        Icons::paint(*painter, QRectF(g.icon).adjusted(5, 5, -5, -5), p.icon, tint);
    } else {
        Icons::paint(*painter, QRectF(g.icon).adjusted(3.5, 3.5, -3.5, -3.5), p.icon, secondary);
    }

    // Text column.
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics detailMetrics(detailFont());
    const Column c = column(option.rect, p);
    int badgesWidth = 0;
    for (const Presentation::Badge& badge : p.badges)
        badgesWidth += 6 + badgeWidth(badge.text);
    // Badges get their room first and the name is elided into the rest. With 295 pixels and one
    // badge of 40, the name gets 295 - 46 = 249, so the badge still ends inside the column.
    const int nameWidth = std::max(0, g.text.width() - badgesWidth);
    const QString name = nameMetrics.elidedText(p.name, Qt::ElideMiddle, nameWidth);
    painter->setFont(nameFont());
    painter->setPen(primary);
    painter->drawText(QRect(g.text.left(), c.top, nameWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      name);
    // Measured from the elided name, so badges sit right behind a short name instead of at the
    // column's end.
    int badgeLeft = g.text.left() + nameMetrics.horizontalAdvance(name) + 6;
    painter->setFont(tagFont());
    for (const Presentation::Badge& badge : p.badges) {
        const int width = badgeWidth(badge.text);
        const QRect capsule(badgeLeft, c.top + (nameMetrics.height() - tagHeight) / 2, width, tagHeight);
        const QColor ink = badge.tint ? badge.tint->resolve(appearance) : secondary;
        ListRow::paintCapsule(*painter, capsule, badge.text, tagFont(),
                              badge.tint ? withAlpha(ink, 0.12) : withAlpha(primary, 0.06), ink);
        badgeLeft += width + 6;
    }
    painter->setFont(detailFont());
    if (p.detail) {
        painter->setPen(secondary);
        painter->drawText(QRect(g.text.left(), c.detail, g.text.width(), detailMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          detailMetrics.elidedText(*p.detail, Qt::ElideRight, g.text.width()));
    }
    // The location steps back to a fainter tone when a detail line stands above it.
    painter->setPen(p.detail ? TextTone::tertiary().resolve(appearance) : secondary);
    painter->drawText(QRect(g.text.left(), c.location, g.text.width(), detailMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      detailMetrics.elidedText(p.location, Qt::ElideMiddle, g.text.width()));
    if (p.reason) {
        // Orange makes advice to keep the item stand out from other reasons.
        painter->setPen(p.reasonIsKeep ? Tint::orange.resolve(appearance) : secondary);
        painter->drawText(QRect(g.text.left(), c.reason, g.text.width(), detailMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          detailMetrics.elidedText(*p.reason, Qt::ElideRight, g.text.width()));
    }

    // Advice chip.
    if (p.chip) {
        AIAdviceChip::paintChip(*painter, QRectF(g.chip), *p.chip, aiAdviceChipLook(p.chipVerdict, p.chipContext).tint,
                                appearance);
    }

    // "Review" tag.
    if (p.reviewTag)
        ListRow::paintCapsule(*painter, g.tag, Localizable::tr("Review"), tagFont(), withAlpha(primary, 0.05), secondary);

    // Date and size.
    if (p.date) {
        painter->setFont(detailFont());
        painter->setPen(secondary);
        painter->drawText(g.date, Qt::AlignRight | Qt::AlignVCenter,
                          detailMetrics.elidedText(*p.date, Qt::ElideLeft, g.date.width()));
    }
    painter->setFont(sizeFont());
    painter->setPen(primary);
    painter->drawText(g.size, Qt::AlignRight | Qt::AlignVCenter, p.size);

    // Reveal button.
    if (p.isFile)
        Icons::paint(*painter, QRectF(g.reveal).adjusted(1, 1, -1, -1), QStringLiteral("arrow.up.forward.square"),
                     secondary);
    painter->restore();
}

// Gives an empty string where nothing needs explaining, such as over the name or the check box.
QString Delegate::toolTipAt(const Presentation& p, const QRect& row, const QPoint& pos)
{
    const Geometry g = layout(row, p);
    if (p.isFile && g.reveal.contains(pos))
        return SystemWords::tr("Reveal in Finder");
    if (p.reviewTag && g.tag.contains(pos))
        return Localizable::tr(reviewTooltip);
    if (g.text.contains(pos)) {
        const Column c = column(row, p);
        // The lines are tested from the bottom up because each test has only an upper edge; in the
        // other order the detail test would also match the lines below it. With location at 24 and
        // reason at 42, y = 41 gives the reason and y = 23 the path.
        if (p.reason && pos.y() >= c.reason - 2)
            return *p.reason;
        if (pos.y() >= c.location - 2)
            return p.locationToolTip;
        if (p.detail && pos.y() >= c.detail - 2)
            return *p.detail;
    }
    return {};
}

}  // namespace CleanupFileRow
