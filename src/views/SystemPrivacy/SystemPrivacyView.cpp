#include "views/SystemPrivacy/SystemPrivacyView.h"

#include "models/Localizable.h"
#include "services/AIAdvisor/AIAdvisorItems.h"
#include "services/SystemPrivacyService/SystemPrivacyService.h"
#include "viewmodels/AIAdvisor/AIAdvisor.h"
#include "views/SystemPrivacy/SystemPrivacyPresenter.h"

namespace P = SystemPrivacyPresenter;
using PrivacyPageParts::ItemRow;
using PrivacyPageParts::SectionLine;

SystemPrivacyView::SystemPrivacyView(AppState& state, QWidget* parent) : SystemPrivacyView(state, Options{}, parent) {}

SystemPrivacyView::SystemPrivacyView(AppState& state, Options options, QWidget* parent)
    : PrivacyPage(state, options,
                  Look{QStringLiteral("systemPrivacy"), QT_TRANSLATE_NOOP("Localizable", "System Privacy"),
                       Design::Tint::purple, QStringLiteral("eye.slash.fill"),
                       QT_TRANSLATE_NOOP("Localizable", "Clear system-level traces: recent items, thumbnail caches, "
                                                        "saved windows, shell history and the clipboard. Passwords "
                                                        "and keychain are never touched."),
                       QT_TRANSLATE_NOOP("Localizable", "Scanning system privacy traces..."),
                       QStringLiteral("No System Traces Found"),
                       QStringLiteral("No clearable system privacy traces were found."), QStringLiteral("Scan Again"),
                       QStringLiteral("Couldn't clear some traces"), AIAdvisorContext::systemPrivacy,
                       {AppState::Field::systemPrivacyItems, AppState::Field::isScanningSystemPrivacy,
                        AppState::Field::systemPrivacyError}},
                  parent)
{
    start();
}

SystemPrivacyView::~SystemPrivacyView() = default;

bool SystemPrivacyView::isScanning() const
{
    return state().isScanningSystemPrivacy();
}

void SystemPrivacyView::scan()
{
    state().scanSystemPrivacy();
}

bool SystemPrivacyView::hasItems() const
{
    return !state().systemPrivacyItems().isEmpty();
}

qint64 SystemPrivacyView::totalSize() const
{
    return P::totalSize(state().systemPrivacyItems());
}

bool SystemPrivacyView::listIsStale() const
{
    return state().systemPrivacyItems() != shownItems_;
}

void SystemPrivacyView::fillList()
{
    shownItems_ = state().systemPrivacyItems();
    if (shownItems_.isEmpty())
        return;
    // The total shows even at zero (the clipboard and an empty cache alone).
    auto* section = new SectionLine(QStringLiteral("eye.slash.fill"), Design::Tint::purple,
                                    Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "System Traces")),
                                    P::totalSizeText(P::totalSize(shownItems_)), listBody());
    section->setObjectName(QStringLiteral("systemPrivacy.section"));
    addSection(section);
    for (const SystemPrivacyItem& item : shownItems_) {
        ItemRow::Content content;
        content.symbol = P::rowIcon(item.kind);
        content.tint = Design::Tint::purple;
        content.tileSize = 28;
        content.tileCorner = 8;
        content.name = item.displayName;
        content.detail = item.detail;
        if (item.logsOutOrDisrupts)
            content.warning = SystemPrivacyKinds::warning(item.kind);
        content.sizeText = SystemPrivacyService::formattedSize(item);
        addRow(std::move(content), item.id, QStringLiteral("systemPrivacy.row.") + SystemPrivacyKinds::rawValue(item.kind));
    }
}

qsizetype SystemPrivacyView::selectedCount() const
{
    return P::selectedItems(state().systemPrivacyItems(), selected()).size();
}

QSet<QUuid> SystemPrivacyView::advisedKeep() const
{
    return P::keepAdvisedSelection(state().systemPrivacyItems(), selected(), advisor().advice());
}

QList<AIAdvisorItem> SystemPrivacyView::advisorItems() const
{
    QList<AIAdvisorItem> items;
    for (const SystemPrivacyItem& item : state().systemPrivacyItems())
        items.append(AIAdvisorItems::fromSystemPrivacyItem(item));
    return items;
}

Confirmer::Question SystemPrivacyView::clearQuestion() const
{
    const QList<SystemPrivacyItem> chosen = P::selectedItems(state().systemPrivacyItems(), selected());
    return {P::confirmationTitle(chosen.size()), P::confirmationMessage(chosen), P::clearActionLabel(chosen),
            Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Cancel")), true};
}

void SystemPrivacyView::clearSelected()
{
    const QList<SystemPrivacyItem> items = P::selectedItems(state().systemPrivacyItems(), selected());
    if (!items.isEmpty())
        state().clearSystemPrivacyItems(items);
}

std::optional<QString> SystemPrivacyView::error() const
{
    return state().systemPrivacyError();
}

void SystemPrivacyView::dismissError()
{
    state().setSystemPrivacyError(std::nullopt);
}
