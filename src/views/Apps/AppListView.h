#pragma once

#include "models/InstalledApp.h"
#include "views/Apps/AppFilesView.h"
#include "views/design/ListPage.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QWidget>

class AppState;
class QLineEdit;
class QPushButton;
class QTableView;

namespace Design {
class EmptyStateView;
class ToneLabel;
}  // namespace Design

// The installed applications as a table: name (with the icon) and size.
class AppTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { nameColumn, sizeColumn, kindColumn };
    enum Role { AppIdRole = Qt::UserRole + 1, SortRole, BundleIdentifierRole };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A different list (by ids, in order) resets the model.
    void setApps(const QList<InstalledApp>& apps);
    const QList<InstalledApp>& apps() const { return apps_; }

private:
    QList<InstalledApp> apps_;
    mutable QHash<QUuid, QIcon> icons_;
};

// The search and the order of the table: a row shows when its name, or else
// its identifier, contains the search text (lower-cased, not trimmed);
// names sort in the Finder's order, sizes by number.
class AppListProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSearchText(const QString& text);
    const QString& searchText() const { return search_; }
    static bool matches(const InstalledApp& app, const QString& searchText);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString search_;
};

// The uninstaller's page: the installed applications on the left and the
// related files page of the chosen one on the right. Picking a row chooses
// that application and searches its files; the toolbar lists the
// applications again and removes the selected files at once.
class AppListView : public QWidget {
    Q_OBJECT
public:
    using Options = AppFilesView::Options;

    explicit AppListView(AppState& state, QWidget* parent = nullptr);
    AppListView(AppState& state, Options options, QWidget* parent = nullptr);
    ~AppListView() override;

    // "Installed Apps (%lld)", "Uninstall (%lld files)".
    static QString title(qsizetype count);
    static QString uninstallLabel(qsizetype count);

    Design::ToneLabel* titleLabel() const { return title_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* uninstallButton() const { return uninstall_; }
    Design::ListPage* tablePane() const { return tablePane_; }
    QStackedWidget* detailPane() const { return detailPane_; }
    QTableView* table() const { return table_; }
    AppListProxy* proxy() const { return proxy_; }
    // The related files page while an application is chosen, else null.
    AppFilesView* filesView() const { return files_; }

private:
    void refresh();
    void followSelectedApp();
    void picked(const QModelIndex& index);

    AppState& state_;
    Options options_;
    Design::ToneLabel* title_;
    QLineEdit* search_;
    QPushButton* refresh_;
    QPushButton* uninstall_;
    Design::ListPage* tablePane_;
    QTableView* table_;
    AppTableModel* model_;
    AppListProxy* proxy_;
    QStackedWidget* detailPane_;
    Design::EmptyStateView* selectApp_;
    QPointer<AppFilesView> files_;
    // True while the search filters the rows: the table's current row moves
    // then without the user's picking.
    bool filtering_ = false;
};
