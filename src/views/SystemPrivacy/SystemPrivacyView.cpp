/*
 * Fits the shared privacy list page to system traces. The constructor hands the base its texts,
 * look and the AppState members through which it reads, scans, clears and reports errors, then
 * starts it. fillRows turns the listed items into one section line and a row per item, and
 * clearQuestion words the confirmation from the ticked ones. The class adds no data of its own:
 * the items stay in AppState and the selection comes from the base.
 */
#include "views/SystemPrivacy/SystemPrivacyView.h"

#include "models/Localizable.h"
#include "services/AIAdvisor/AIAdvisorItems.h"
#include "services/SystemPrivacyService/SystemPrivacyService.h"
#include "views/SystemPrivacy/SystemPrivacyPresenter.h"

namespace P = SystemPrivacyPresenter;
using PrivacyPageParts::ItemRow;
using PrivacyPageParts::SectionLine;

SystemPrivacyView::SystemPrivacyView(AppState& state, QWidget* parent) : SystemPrivacyView(state, Options{}, parent) {}

// Look and the group of member pointers are filled by position. Several neighbouring Look values
// are plain strings, so two of them swapped would still compile and show up only as wrong text on
// the page.
SystemPrivacyView::SystemPrivacyView(AppState& state, Options options, QWidget* parent)
    : PrivacyListPage(state, options,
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
                      {&AppState::systemPrivacyItems, &AppState::isScanningSystemPrivacy, &AppState::scanSystemPrivacy,
                       &AppState::clearSystemPrivacyItems, &AppState::systemPrivacyError,
                       &AppState::setSystemPrivacyError, &AIAdvisorItems::fromSystemPrivacyItem},
                      parent)
{
    // Called from this body because a virtual call made while the base is being constructed would
    // not reach this class's fillRows and clearQuestion. For the same reason, overrides in a class
    // derived from this one would not be reached from here.
    start();
}

SystemPrivacyView::~SystemPrivacyView() = default;

void SystemPrivacyView::fillRows(const QList<SystemPrivacyItem>& shown)
{
    if (shown.isEmpty())
        return;
    // The total shows even at zero (the clipboard and an empty cache alone).
    auto* section = new SectionLine(QStringLiteral("eye.slash.fill"), Design::Tint::purple,
                                    Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "System Traces")),
                                    P::totalSizeText(PrivacyPageParts::totalSize(shown)), listBody());
    section->setObjectName(QStringLiteral("systemPrivacy.section"));
    addSection(section);
    for (const SystemPrivacyItem& item : shown) {
        ItemRow::Content content;
        content.symbol = P::rowIcon(item.kind);
        content.tint = Design::Tint::purple;
        content.tileSize = 28;
        content.tileCorner = 8;
        content.name = item.displayName;
        content.detail = item.detail;
        // The flag tested here is the one that selects the longer confirmation message, so a row
        // with a warning and the question asked later agree.
        if (item.logsOutOrDisrupts)
            content.warning = SystemPrivacyKinds::warning(item.kind);
        content.sizeText = SystemPrivacyService::formattedSize(item);
        // The content is moved away, so it must not be read after this call; each pass builds a
        // new one. The name string comes from the kind alone, so two items of one kind share it,
        // while item.id is passed separately.
        addRow(std::move(content), item.id, QStringLiteral("systemPrivacy.row.") + SystemPrivacyKinds::rawValue(item.kind));
    }
}

Confirmer::Question SystemPrivacyView::clearQuestion() const
{
    // The selection is read once, so the count in the title, the message and the button label
    // describe the same items.
    const QList<SystemPrivacyItem> chosen = chosenItems();
    return {PrivacyPageParts::confirmationTitle(chosen.size()), P::confirmationMessage(chosen), P::clearActionLabel(chosen),
            Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Cancel")), true};
}
