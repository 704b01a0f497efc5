/*
 * Derives the page's wording and symbols from trace items with functions that keep no state
 * between calls. The clear button's label and the confirmation message each look at the ticked
 * items, so both need the same list to agree with each other; a row's symbol depends on the item's
 * kind alone.
 */
#include "views/SystemPrivacy/SystemPrivacyPresenter.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"

#include <algorithm>

namespace SystemPrivacyPresenter {

QString totalSizeText(qint64 bytes)
{
    return ByteCountFormatter::string(bytes);
}

QString clearActionLabel(const QList<SystemPrivacyItem>& selectedItems)
{
    // all_of is true for an empty range, so without the isEmpty test an empty selection would read
    // "Clear". A lone clipboard item gives "Clear"; add a shell history item and the label becomes
    // "Move to Trash".
    const bool onlyClipboard =
        !selectedItems.isEmpty() && std::all_of(selectedItems.cbegin(), selectedItems.cend(), [](const auto& item) {
            return item.kind == SystemPrivacyItem::Kind::clipboard;
        });
    return onlyClipboard ? Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Clear"))
                         : Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Move to Trash"));
}

QString confirmationMessage(const QList<SystemPrivacyItem>& selectedItems)
{
    // One disrupting item is enough to choose the longer warning for the whole selection. An empty
    // selection gives false and so the shorter text.
    const bool disrupts = std::any_of(selectedItems.cbegin(), selectedItems.cend(),
                                      [](const SystemPrivacyItem& item) { return item.logsOutOrDisrupts; });
    return disrupts ? Localizable::tr(QT_TRANSLATE_NOOP(
                          "Localizable", "Selected traces will be cleared (file-backed items move to the Trash). Some "
                                         "choices reset recently-used lists, close restored windows, or erase shell "
                                         "history."))
                    : Localizable::tr(QT_TRANSLATE_NOOP(
                          "Localizable", "Selected traces will be cleared. File-backed items move to the Trash."));
}

QString rowIcon(SystemPrivacyItem::Kind kind)
{
    using Kind = SystemPrivacyItem::Kind;
    switch (kind) {
    case Kind::recentItems:
        return QStringLiteral("clock.arrow.circlepath");
    case Kind::quickLookCache:
        return QStringLiteral("eye.fill");
    case Kind::savedAppState:
        return QStringLiteral("macwindow.on.rectangle");
    case Kind::shellHistory:
        return QStringLiteral("terminal.fill");
    case Kind::quarantineHistory:
        return QStringLiteral("arrow.down.circle.fill");
    case Kind::clipboard:
        return QStringLiteral("doc.on.clipboard.fill");
    }
    // Reached only by a value outside the kinds above; the caller then gets a null string instead
    // of a symbol name.
    return {};
}

}  // namespace SystemPrivacyPresenter
