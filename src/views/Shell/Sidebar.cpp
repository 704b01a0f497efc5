#include "views/Shell/Sidebar.h"

#include "models/Localizable.h"
#include "viewmodels/AppState.h"
#include "views/Shell/SidebarNavRow.h"
#include "views/Components/StateWatch.h"
#include "views/design/Components.h"
#include "views/design/Icons.h"
#include "views/design/Motion.h"
#include "views/design/SlimScrollBars.h"
#include "views/design/ToneLabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

using namespace Design;
using namespace SidebarNavigation;

namespace {

constexpr int rowInset = 12;
constexpr int rowGap = 1;

// A section title: 11 points, semibold, secondary, shown as written.
QLabel* sectionTitle(const QString& english, QWidget* parent)
{
    auto* title = new ToneLabel(Localizable::tr(english.toUtf8().constData()), 11, QFont::DemiBold,
                                TextTone::secondary(), parent);
    title->setContentsMargins(rowInset + 8, 10, rowInset, 4);
    return title;
}

QWidget* inset(QWidget* child, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = Design::column(0, holder, {rowInset, rowGap, rowInset, rowGap});
    layout->addWidget(child);
    return holder;
}

}  // namespace

// ---- SidebarGroupRow ----

SidebarGroupRow::SidebarGroupRow(Group group, QWidget* parent) : QWidget(parent), group_(group)
{
    setObjectName(group == Group::cleanup ? QStringLiteral("sidebar.group.cleanup")
                                          : QStringLiteral("sidebar.group.developerCleanup"));
    setAccessibleName(title());
    setMinimumHeight(int(SidebarNavRow::rowMinimumHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
}

QString SidebarGroupRow::title() const
{
    return Localizable::tr(groupTitle(group_).toUtf8().constData());
}

void SidebarGroupRow::setExpanded(bool expanded)
{
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    update();
}

QSize SidebarGroupRow::sizeHint() const
{
    return QSize(200, int(SidebarNavRow::rowMinimumHeight));
}

void SidebarGroupRow::paintEvent(QPaintEvent*)
{
    const Appearance appearance = appearanceOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    const double pad = SidebarNavRow::horizontalPadding;

    // The group's symbol, then its title; the disclosure indicator at the end.
    Icons::paint(painter, QRectF(pad + 2, (h - 16) / 2, 16, 16), groupIcon(group_), secondaryText(appearance));
    painter.setFont(Design::font(12.5, QFont::Medium));
    painter.setPen(appearance == Appearance::dark ? withAlpha(Qt::white, 0.9) : withAlpha(Qt::black, 0.84));
    const QRectF text(pad + SidebarNavRow::iconFrame + SidebarNavRow::spacing, 0,
                      width() - (pad + SidebarNavRow::iconFrame + SidebarNavRow::spacing) - 28, h);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(painter.font()).elidedText(title(), Qt::ElideRight, text.width()));

    const QRectF chevron(width() - pad - 12, (h - 12) / 2, 12, 12);
    painter.save();
    painter.translate(chevron.center());
    painter.rotate(expanded_ ? 90 : 0);
    painter.translate(-chevron.center());
    Icons::paint(painter, chevron, QStringLiteral("chevron.right"), secondaryText(appearance));
    painter.restore();
}

void SidebarGroupRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    event->accept();
}

// ---- Sidebar ----

Sidebar::Sidebar(AppState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("sidebar"));
    setMinimumWidth(minimumColumnWidth);
    setMaximumWidth(maximumColumnWidth);
    // A click in the sidebar that no row takes (a group's header, a section
    // title) gives the keyboard to the sidebar, so that the arrow keys move
    // the selection; otherwise the nearest ancestor that takes clicks would
    // take the focus, such as the scroll area around the window's content on
    // a small screen. Not in the Tab chain: the rows are.
    setFocusPolicy(Qt::ClickFocus);

    auto* outer = Design::column(0, this);

    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    // A slim bar over the rows' margin rather than a full-width gutter. (No
    // style sheet: a widget under one keeps the palette it had when polished,
    // so the rows would stay in the appearance they were made in.)
    useSlimScrollBars(*scroll);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* column = Design::column(0, list, {0, 6, 0, 8});

    for (const Section& section : sections()) {
        column->addWidget(sectionTitle(section.title, list));
        for (const Row& r : section.rows)
            column->addWidget(inset(addRow(r, list), list));
        for (Group group : section.groups) {
            GroupParts& p = parts(group);
            p.header = new SidebarGroupRow(group, list);
            column->addWidget(inset(p.header, list));
            connect(p.header, &SidebarGroupRow::clicked, this,
                    [this, group] { setExpanded(group, !isExpanded(group)); });

            p.content = new QWidget(list);
            auto* rows = Design::column(0, p.content);
            for (CleaningCategory category : categories(group))
                rows->addWidget(inset(addRow(categoryRow(category), p.content), p.content));
            p.content->setVisible(false);
            p.content->setMaximumHeight(0);
            column->addWidget(p.content);

            p.animation = new QVariantAnimation(this);
            p.animation->setDuration(MotionTokens::gentle.durationMs());
            p.animation->setEasingCurve(MotionTokens::gentle.easingCurve());
            QWidget* content = p.content;
            connect(p.animation, &QVariantAnimation::valueChanged, content,
                    [content](const QVariant& value) { content->setMaximumHeight(value.toInt()); });
            connect(p.animation, &QVariantAnimation::finished, content, [this, group] {
                const GroupParts& g = parts(group);
                if (g.header->isExpanded()) {
                    g.content->setMaximumHeight(QWIDGETSIZE_MAX);
                } else {
                    g.content->setVisible(false);
                }
                // A row of the group may have been selected as it opened.
                revealSelectionLater();
            });
        }
    }
    column->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);  // setWidget turns it on; the sidebar's own fill shows through
    outer->addWidget(scroll, 1);

    // The Settings row, pinned below the list.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("sidebar.footer"));
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(12, 10, 12, 10);
    footerLayout->addWidget(addRow(settingsRow(), footer));
    outer->addWidget(footer);

    // Every badge redraws when the field it shows changes.
    QList<AppState::Field> badgeFields;
    for (const Row& description : std::as_const(descriptions_)) {
        const std::optional<AppState::Field> field = watchedField(description.badge);
        if (field && !badgeFields.contains(*field))
            badgeFields << *field;
    }
    new StateWatch(state_, badgeFields, [this] { refreshBadges(); }, this);
    refreshBadges();
    select(AppSection::overview());
}

SidebarNavRow* Sidebar::addRow(const Row& description, QWidget* parent)
{
    auto* navRow = new SidebarNavRow(
        {description.label, description.icon, description.tint, std::nullopt, description.emphasized}, parent);
    navRow->setObjectName(description.identifier);
    navRow->installEventFilter(this);
    const AppSection section = description.section;
    connect(navRow, &SidebarNavRow::clicked, this, [this, section] { select(section); });
    rows_.insert(section, navRow);
    descriptions_ << description;
    return navRow;
}

bool Sidebar::isExpanded(Group group) const
{
    return parts(group).header->isExpanded();
}

void Sidebar::setExpanded(Group group, bool expanded)
{
    GroupParts& p = parts(group);
    if (p.header->isExpanded() == expanded)
        return;
    p.header->setExpanded(expanded);
    if (!expanded) {
        // A row of a closing group gives up the keyboard focus to the
        // sidebar itself, which takes the arrow keys: no row is focused then,
        // so they start from the selection rather than from whichever row
        // the focus chain would hand the focus to once the group is hidden.
        QWidget* focus = window()->focusWidget();
        if (focus && p.content->isAncestorOf(focus)) {
            focused_.reset();
            setFocus(Qt::OtherFocusReason);
        }
    }
    p.animation->stop();
    const int full = p.content->layout()->sizeHint().height();
    p.content->setVisible(true);
    const int from = std::min(p.content->maximumHeight(), full);
    p.content->setMaximumHeight(from);
    p.animation->setStartValue(from);
    p.animation->setEndValue(expanded ? full : 0);
    Motion::start(*p.animation);
}

void Sidebar::select(const AppSection& section)
{
    // A category opens the group that holds it; groups never close by
    // themselves.
    if (const std::optional<Group> group = groupHolding(section))
        setExpanded(*group, true);

    const bool changed = selected_ != section;
    if (selected_)
        if (SidebarNavRow* old = row(*selected_))
            old->setSelected(false);
    selected_ = section;
    focused_ = section;
    if (SidebarNavRow* current = row(section)) {
        current->setSelected(true);
        current->setFocus(Qt::OtherFocusReason);
    }
    revealSelectionLater();
    if (changed)
        Q_EMIT selectionChanged(section);
}

void Sidebar::revealSelectionLater()
{
    if (std::exchange(revealPending_, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            revealPending_ = false;
            SidebarNavRow* current = selected_ ? row(*selected_) : nullptr;
            if (!current || !current->isVisibleTo(this))
                return;
            // The list follows its layout (a group that opened) through
            // posted requests; they are taken first.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            scroll_->ensureWidgetVisible(current, 0, rowGap + 6);
        },
        Qt::QueuedConnection);
}

void Sidebar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    revealSelectionLater();
}

QList<AppSection> Sidebar::visibleSections() const
{
    return SidebarNavigation::visibleSections(isExpanded(Group::cleanup), isExpanded(Group::developerCleanup));
}

void Sidebar::moveSelection(Move move)
{
    if (const std::optional<AppSection> next =
            SidebarNavigation::moveSelection(move, visibleSections(), focused_, selected_))
        select(*next);
}

SidebarNavRow* Sidebar::row(const AppSection& section) const
{
    return rows_.value(section, nullptr);
}

SidebarGroupRow* Sidebar::groupRow(Group group) const
{
    return parts(group).header;
}

bool Sidebar::isRowShown(const AppSection& section) const
{
    return visibleSections().contains(section);
}

void Sidebar::refreshBadges()
{
    for (const Row& description : std::as_const(descriptions_))
        if (SidebarNavRow* navRow = row(description.section))
            navRow->setBadge(badge(description, state_));
}

void Sidebar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        moveSelection(Move::up);
        break;
    case Qt::Key_Down:
        moveSelection(Move::down);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event)
{
    auto* navRow = qobject_cast<SidebarNavRow*>(watched);
    if (navRow && event->type() == QEvent::FocusIn) {
        for (auto it = rows_.cbegin(); it != rows_.cend(); ++it)
            if (it.value() == navRow)
                focused_ = it.key();
    } else if (navRow && event->type() == QEvent::FocusOut) {
        if (row(focused_.value_or(AppSection::overview())) == navRow)
            focused_.reset();
    } else if (navRow && event->type() == QEvent::KeyPress) {
        // The arrow keys move through the rows; everything else is the row's.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left ||
            key->key() == Qt::Key_Right) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Sidebar::paintEvent(QPaintEvent*)
{
    const Appearance appearance = appearanceOf(palette());
    QPainter painter(this);
    painter.fillRect(rect(), Surface::sidebar.resolve(appearance));
    // The footer's material and the line above it.
    if (QWidget* footer = findChild<QWidget*>(QStringLiteral("sidebar.footer"))) {
        const QRect area = footer->geometry();
        painter.fillRect(area, withAlpha(Surface::card.resolve(appearance), 0.6));
        painter.fillRect(QRectF(area.left(), area.top(), area.width(), 0.5), withAlpha(primaryText(appearance), 0.12));
    }
    // A hairline along the trailing edge.
    painter.fillRect(QRectF(width() - 0.5, 0, 0.5, height()), withAlpha(primaryText(appearance), 0.07));
}
