#include "views/Privacy/PrivacyCleanView.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "services/AIAdvisor/AIAdvisorItems.h"
#include "viewmodels/AIAdvisor/AIAdvisor.h"
#include "views/Privacy/PrivacyCleanPresenter.h"

namespace P = PrivacyCleanPresenter;
using PrivacyPageParts::ItemRow;
using PrivacyPageParts::SectionLine;

PrivacyCleanView::PrivacyCleanView(AppState& state, QWidget* parent) : PrivacyCleanView(state, Options{}, parent) {}

PrivacyCleanView::PrivacyCleanView(AppState& state, Options options, QWidget* parent)
    : PrivacyPage(state, options,
                  Look{QStringLiteral("browserPrivacy"), QT_TRANSLATE_NOOP("Localizable", "Browser Privacy"),
                       Design::Tint::pink, QStringLiteral("hand.raised.fill"),
                       QT_TRANSLATE_NOOP("Localizable", "Clear caches, history, cookies and sessions from your "
                                                        "browsers. Passwords and bookmarks are never touched."),
                       QT_TRANSLATE_NOOP("Localizable", "Scanning installed browsers..."),
                       QStringLiteral("No Browser Data Found"),
                       QStringLiteral("No clearable privacy data was found for your installed browsers."),
                       QStringLiteral("Scan Browsers"), QStringLiteral("Couldn't clear some data"),
                       AIAdvisorContext::browserPrivacy,
                       {AppState::Field::privacyItems, AppState::Field::isScanningPrivacy,
                        AppState::Field::privacyError}},
                  parent)
{
    start();
}

PrivacyCleanView::~PrivacyCleanView() = default;

bool PrivacyCleanView::isScanning() const
{
    return state().isScanningPrivacy();
}

void PrivacyCleanView::scan()
{
    state().scanPrivacy();
}

bool PrivacyCleanView::hasItems() const
{
    return !state().privacyItems().isEmpty();
}

qint64 PrivacyCleanView::totalSize() const
{
    return P::totalSize(state().privacyItems());
}

bool PrivacyCleanView::listIsStale() const
{
    return state().privacyItems() != shownItems_;
}

void PrivacyCleanView::fillList()
{
    shownItems_ = state().privacyItems();
    for (PrivacyItem::Browser browser : P::groupedBrowsers(shownItems_)) {
        const QList<PrivacyItem> items = P::itemsForBrowser(shownItems_, browser);
        const Design::AdaptiveColor tint = P::tint(browser);
        auto* section = new SectionLine(P::sectionIcon(browser), tint, PrivacyBrowsers::displayName(browser),
                                        ByteCountFormatter::string(P::totalSize(items)), listBody());
        section->setObjectName(QStringLiteral("browserPrivacy.section.") + PrivacyBrowsers::rawValue(browser));
        addSection(section);
        for (const PrivacyItem& item : items) {
            ItemRow::Content content;
            content.symbol = P::rowIcon(item.kind);
            content.tint = tint;
            content.tileSize = 24;
            content.tileCorner = 7;
            content.name = Localizable::tr(item.displayName.toUtf8().constData());
            if (item.logsOut)
                content.warning = P::warningText(item.kind);
            content.sizeText = ByteCountFormatter::string(item.size);
            addRow(std::move(content), item.id,
                   QStringLiteral("browserPrivacy.row.") + PrivacyBrowsers::rawValue(browser) + QLatin1Char('.') +
                       PrivacyKinds::rawValue(item.kind));
        }
    }
}

qsizetype PrivacyCleanView::selectedCount() const
{
    return P::selectedItems(state().privacyItems(), selected()).size();
}

QSet<QUuid> PrivacyCleanView::advisedKeep() const
{
    return P::keepAdvisedSelection(state().privacyItems(), selected(), advisor().advice());
}

QList<AIAdvisorItem> PrivacyCleanView::advisorItems() const
{
    QList<AIAdvisorItem> items;
    for (const PrivacyItem& item : state().privacyItems())
        items.append(AIAdvisorItems::fromPrivacyItem(item));
    return items;
}

Confirmer::Question PrivacyCleanView::clearQuestion() const
{
    const QList<PrivacyItem> chosen = P::selectedItems(state().privacyItems(), selected());
    return {P::confirmationTitle(chosen.size()), P::confirmationMessage(chosen),
            Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Move to Trash")),
            Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Cancel")), true};
}

void PrivacyCleanView::clearSelected()
{
    const QList<PrivacyItem> items = P::selectedItems(state().privacyItems(), selected());
    if (!items.isEmpty())
        state().clearPrivacyItems(items);
}

std::optional<QString> PrivacyCleanView::error() const
{
    return state().privacyError();
}

void PrivacyCleanView::dismissError()
{
    state().setPrivacyError(std::nullopt);
}
