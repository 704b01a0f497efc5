/*
 * Shows the login items held by the shared state object and sends the user's actions back to it.
 * Data flows one way: a StateWatch calls refresh, which sets the title, the rows and the visible
 * page from the state. Clicks on Refresh, a switch or a menu entry go to the state object and
 * leave the widgets alone, so their effect appears with a later refresh. Failures take the same
 * path, as a stored error that showError turns into an alert.
 */
#include "views/LoginItems/LoginItemsView.h"

#include "models/Localizable.h"
#include "platform/Workspace.h"
#include "platform/SystemWords.h"
#include "viewmodels/AppState.h"
#include "views/LoginItems/LoginItemRow.h"
#include "views/Components/StateWatch.h"
#include "views/design/Components.h"
#include "views/design/Alert.h"
#include "views/design/EmptyStateView.h"
#include "views/design/ListPage.h"
#include "views/design/Icons.h"
#include "views/design/TintedButton.h"
#include "views/design/ToneLabel.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>

LoginItemsView::LoginItemsView(AppState& state, QWidget* parent) : LoginItemsView(state, Options{}, parent) {}

// Keeps references to the state object and to the workspace, given or standard, so both must
// outlive the page.
LoginItemsView::LoginItemsView(AppState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state),
      workspace_(options.workspace ? *options.workspace : Workspace::standard())
{
    setObjectName(QStringLiteral("page.loginItems"));
    auto* column = Design::column(16, this, {28, 28, 28, 16});

    auto* header = new QHBoxLayout;
    title_ = new Design::ToneLabel(QString(), 26, QFont::DemiBold, Design::TextTone::primary(), this);
    title_->setObjectName(QStringLiteral("loginItems.title"));
    refresh_ = new Design::TintedButton(Localizable::tr("Refresh"), Design::Tint::orange, QStringLiteral("arrow.clockwise"), this);
    refresh_->setObjectName(QStringLiteral("loginItems.refresh"));
    connect(refresh_, &QPushButton::clicked, this, [this] { state_.loadLoginItems(); });
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(refresh_);
    column->addLayout(header);

    content_ = new Design::ListPage(this);
    column->addWidget(content_, 1);
    content_->addBusyState(Localizable::tr("Loading login items..."), QStringLiteral("loginItems.loading"));
    content_->addEmptyState({QStringLiteral("No Login Items"), QStringLiteral("power"),
                             QString::fromUtf8(SystemWords::source("No startup items or launch agents were found.")),
                             [this] { state_.loadLoginItems(); }, QStringLiteral("Refresh"),
                             Design::Tint::orange},
                            QStringLiteral("loginItems.empty"));
    list_ = content_->addList(QStringLiteral("loginItems.list"), {});
    // A list view does not take ownership of its model or delegate, so both are made its children
    // and are deleted with it.
    model_ = new LoginItemRow::Model(list_);
    delegate_ = new LoginItemRow::Delegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    connect(delegate_, &LoginItemRow::Delegate::toggle, this, [this](const LoginItem& item) { state_.toggleLoginItem(item); });
    Design::ListPage::openMenus(*list_, [this](int row) { return menuFor(row); });

    // These three fields are the ones refresh and showError read. A further field used there has
    // to be named here as well, or its changes would not reach the page.
    new StateWatch(state_,
                   {AppState::Field::loginItems, AppState::Field::isLoadingLoginItems, AppState::Field::loginItemsError},
                   [this] { refresh(); }, this);
    // The first fill, so the page matches the state before any change is reported.
    refresh();
}

LoginItemsView::~LoginItemsView() = default;

QString LoginItemsView::title(qsizetype count)
{
    return Design::ListPage::counted("Login Items (%lld)", count);
}

std::unique_ptr<QMenu> LoginItemsView::menuFor(int row)
{
    // Rejects -1 and numbers past the end: with 3 items the valid rows are 0 to 2.
    if (row < 0 || row >= model_->items().size())
        return nullptr;
    // A copy, since setItems can replace the rows while the menu is open.
    const LoginItem item = model_->items().at(row);
    auto menu = std::make_unique<QMenu>(this);
    // The menu belongs to the caller, so its callbacks check that the page still exists before
    // they use it.
    QPointer<LoginItemsView> self(this);
    const bool any = LoginItemRow::fillMenu(
        *menu, item, [self, item] { if (self) self->reveal(item); },
        [self, item] { if (self) self->state_.removeLoginItem(item); });
    if (!any)
        return nullptr;
    return menu;
}

// Does nothing for an item without a path or whose file is gone. Existence is checked at the
// click, as the file may have been deleted since the listing.
void LoginItemsView::reveal(const LoginItem& item)
{
    if (!item.path || !QFileInfo::exists(*item.path))
        return;
    workspace_.revealInFileManager(*item.path);
}

// Loading waits until the page is shown, so constructing the page alone lists nothing.
void LoginItemsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (state_.loginItems().isEmpty() && !state_.isLoadingLoginItems())
        state_.loadLoginItems();
}

void LoginItemsView::refresh()
{
    title_->setText(title(state_.loginItems().size()));
    refresh_->setEnabled(!state_.isLoadingLoginItems());
    // The rows are set before the page is chosen, so a list that becomes visible already holds its
    // new contents.
    model_->setItems(state_.loginItems());
    content_->showState(Design::ListPage::stateOf(state_.isLoadingLoginItems(), state_.loginItems().isEmpty()));
    showError();
}

void LoginItemsView::showError()
{
    // The callback empties the stored error; while it stays set, every refresh would find it
    // again.
    Design::showErrorAlert(alert_, state_.loginItemsError(), QStringLiteral("Couldn't update login item"),
                           QStringLiteral("loginItems.alert"), this,
                           [this] { state_.setLoginItemsError(std::nullopt); });
}
