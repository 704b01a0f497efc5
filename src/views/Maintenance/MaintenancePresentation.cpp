/*
 * Turns maintenance tasks and their output into the sections, symbols, questions and short texts
 * the page shows. The functions keep no state and depend on their arguments and the translations
 * alone. needsConfirmation decides whether a question is asked, and the three confirmation
 * functions then word it from the same pending task.
 */
#include "views/Maintenance/MaintenancePresentation.h"

#include "models/Localizable.h"

#include <algorithm>

namespace MaintenancePresentation {

// Walks the fixed category list rather than the tasks, which gives a stable order and no repeats:
// three cache tasks yield one entry.
QList<MaintenanceTask::Category> categoriesPresent(const QList<MaintenanceTask>& tasks)
{
    QList<MaintenanceTask::Category> present;
    for (MaintenanceTask::Category category : MaintenanceTaskCategories::all()) {
        if (std::any_of(tasks.begin(), tasks.end(), [&](const MaintenanceTask& t) { return t.category == category; }))
            present.append(category);
    }
    return present;
}

QString symbol(MaintenanceTask::Category category)
{
    switch (category) {
    case MaintenanceTask::Category::network:
        return QStringLiteral("network");
    case MaintenanceTask::Category::indexing:
        return QStringLiteral("magnifyingglass");
    case MaintenanceTask::Category::system:
        return QStringLiteral("gearshape.fill");
    case MaintenanceTask::Category::caches:
        return QStringLiteral("internaldrive.fill");
    case MaintenanceTask::Category::interface:
        return QStringLiteral("menubar.rectangle");
    case MaintenanceTask::Category::memory:
        return QStringLiteral("memorychip");
    }
    // Reached only by a value outside the enumeration, which gets no symbol.
    return {};
}

bool needsConfirmation(const MaintenanceTask& task)
{
    return task.needsAdmin || task.isDisruptive;
}

QString confirmationTitle(const std::optional<MaintenanceTask>& pending)
{
    if (!pending)
        return {};
    // The name goes in after translation, so a translation may place %@ anywhere in the sentence.
    return Localizable::tr("Run “%@”?").replace(QStringLiteral("%@"), pending->name);
}

QString confirmationMessage(const std::optional<MaintenanceTask>& pending)
{
    if (!pending)
        return {};
    // The case with both flags comes first, since the disruptive test below would also match it
    // and leave out the password.
    if (pending->needsAdmin && pending->isDisruptive)
        return Localizable::tr("This asks for your administrator password and briefly interrupts part of the "
                               "system. It is reversible.");
    if (pending->isDisruptive)
        return Localizable::tr(
            "This briefly interrupts part of the interface (windows close and reopen). It is reversible.");
    // Leaves the tasks that need only administrator rights, provided the caller asks just when
    // needsConfirmation is true.
    return Localizable::tr("This asks for your administrator password to make a system-level change.");
}

QString confirmationRunLabel(const std::optional<MaintenanceTask>& pending)
{
    return pending && pending->needsAdmin ? Localizable::tr("Run (Admin)") : Localizable::tr("Run");
}

// Counts parts between newlines. Five lines give the first three with "…" directly after the
// third; empty output is a single empty part and comes back unchanged.
QString outputPreview(const QString& output)
{
    constexpr qsizetype shownLines = 3;
    const QStringList lines = output.split(QLatin1Char('\n'));
    if (lines.size() <= shownLines)
        return output;
    return lines.mid(0, shownLines).join(QLatin1Char('\n')) + QStringLiteral("…");
}

}  // namespace MaintenancePresentation
