#pragma once

#include "views/Shell/SidebarNavigation.h"

#include <QHash>
#include <QLabel>
#include <QWidget>

#include <array>
#include <optional>

class AppState;
class QScrollArea;
class QVariantAnimation;
class SidebarNavRow;

// The header of a collapsible group of category rows: a disclosure
// indicator, the group's symbol and title. A click opens or closes it.
class SidebarGroupRow : public QWidget {
    Q_OBJECT

public:
    SidebarGroupRow(SidebarNavigation::Group group, QWidget* parent = nullptr);

    SidebarNavigation::Group group() const { return group_; }
    QString title() const;  // as shown
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SidebarNavigation::Group group_;
    bool expanded_ = false;
};

// The left column of the main window: every destination in four titled
// sections, two collapsible groups of cleaning categories and the Settings
// row pinned below. It owns the window's selection, keyboard focus and group
// state (nothing of it is stored: a new window starts on the Overview with
// both groups closed), draws live badges from the state object, and moves
// through the visible rows with the arrow keys.
class Sidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumColumnWidth = 232;
    static constexpr int idealColumnWidth = 248;
    static constexpr int maximumColumnWidth = 288;

    explicit Sidebar(AppState& state, QWidget* parent = nullptr);

    const std::optional<AppSection>& selectedSection() const { return selected_; }
    const std::optional<AppSection>& focusedSection() const { return focused_; }
    bool isExpanded(SidebarNavigation::Group group) const;
    // Opens or closes a group (animated unless motion is reduced).
    void setExpanded(SidebarNavigation::Group group, bool expanded);

    // Selects a destination and gives its row the keyboard focus; a category
    // opens the group that holds it. Announces a change of selection.
    void select(const AppSection& section);
    // The destinations in keyboard order, closed groups left out.
    QList<AppSection> visibleSections() const;
    void moveSelection(SidebarNavigation::Move move);

    // The row of a destination (category rows exist also while their group
    // is closed), the header of a group.
    SidebarNavRow* row(const AppSection& section) const;
    SidebarGroupRow* groupRow(SidebarNavigation::Group group) const;
    // Whether a destination's row is shown now (its group open).
    bool isRowShown(const AppSection& section) const;

    // Recomputes every badge from the state object.
    void refreshBadges();

Q_SIGNALS:
    void selectionChanged(const AppSection& section);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Scrolls the list so that the selected row shows whole above the
    // Settings footer, on a later turn of the event loop, once the list has
    // taken its new shape.
    void revealSelectionLater();
    SidebarNavRow* addRow(const SidebarNavigation::Row& description, QWidget* parent);

    struct GroupParts {
        SidebarGroupRow* header = nullptr;
        QWidget* content = nullptr;
        QVariantAnimation* animation = nullptr;
    };

    GroupParts& parts(SidebarNavigation::Group group) { return groups_[size_t(group)]; }
    const GroupParts& parts(SidebarNavigation::Group group) const { return groups_[size_t(group)]; }

    AppState& state_;
    QScrollArea* scroll_ = nullptr;
    bool revealPending_ = false;
    std::optional<AppSection> selected_;
    std::optional<AppSection> focused_;
    QHash<AppSection, SidebarNavRow*> rows_;
    QList<SidebarNavigation::Row> descriptions_;
    std::array<GroupParts, 2> groups_{};  // by Group
};
