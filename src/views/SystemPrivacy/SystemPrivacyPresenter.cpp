#include "views/SystemPrivacy/SystemPrivacyPresenter.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"

#include <algorithm>

namespace SystemPrivacyPresenter {

namespace {

QString counted(const char* format, qsizetype count)
{
    return Localizable::tr(format).replace(QStringLiteral("%lld"), QString::number(qint64(count)));
}

}  // namespace

qint64 totalSize(const QList<SystemPrivacyItem>& items)
{
    qint64 total = 0;
    for (const SystemPrivacyItem& item : items)
        total += item.size;
    return total;
}

QString totalSizeText(qint64 bytes)
{
    return ByteCountFormatter::string(bytes);
}

QString reclaimableText(qint64 bytes)
{
    return Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "%@ clearable"))
        .replace(QStringLiteral("%@"), ByteCountFormatter::string(bytes));
}

QList<SystemPrivacyItem> selectedItems(const QList<SystemPrivacyItem>& items, const QSet<QUuid>& selected)
{
    QList<SystemPrivacyItem> out;
    for (const SystemPrivacyItem& item : items) {
        if (selected.contains(item.id))
            out.append(item);
    }
    return out;
}

QSet<QUuid> keepAdvisedSelection(const QList<SystemPrivacyItem>& items, const QSet<QUuid>& selected,
                                 const QHash<QUuid, AIAdvice>& advice)
{
    QSet<QUuid> keep;
    for (const SystemPrivacyItem& item : selectedItems(items, selected)) {
        const auto found = advice.constFind(item.id);
        if (found != advice.cend() && found->verdict == AIAdvice::Verdict::keep)
            keep.insert(item.id);
    }
    return keep;
}

QString clearSelectedLabel(qsizetype count)
{
    return counted(QT_TRANSLATE_NOOP("Localizable", "Clear Selected (%lld)"), count);
}

QString confirmationTitle(qsizetype count)
{
    return counted(QT_TRANSLATE_NOOP("Localizable", "Clear %lld item(s)?"), count);
}

QString clearActionLabel(const QList<SystemPrivacyItem>& selectedItems)
{
    const bool onlyClipboard =
        !selectedItems.isEmpty() && std::all_of(selectedItems.cbegin(), selectedItems.cend(), [](const auto& item) {
            return item.kind == SystemPrivacyItem::Kind::clipboard;
        });
    return onlyClipboard ? Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Clear"))
                         : Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "Move to Trash"));
}

QString confirmationMessage(const QList<SystemPrivacyItem>& selectedItems)
{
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
    return {};
}

}  // namespace SystemPrivacyPresenter
