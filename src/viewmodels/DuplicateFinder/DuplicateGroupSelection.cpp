/*
 * Stateless helpers over file lists and path sets: the check for a fully selected group also
 * decides which way a press goes.
 */
#include "viewmodels/DuplicateFinder/DuplicateGroupSelection.h"

namespace DuplicateSelection {

bool groupCandidatesSelected(const QList<DuplicateFile>& files, const QSet<QString>& selectedIDs)
{
    for (qsizetype i = 1; i < files.size(); ++i) {
        if (!selectedIDs.contains(files[i].url))
            return false;
    }
    return true;
}

QSet<QString> toggleGroupSelection(const QList<DuplicateFile>& files, const QSet<QString>& selectedIDs)
{
    // Fixed before the loop edits anything: with copies B and C and only B selected it is false,
    // so both end up selected.
    const bool clear = groupCandidatesSelected(files, selectedIDs);
    QSet<QString> selection = selectedIDs;
    for (qsizetype i = 1; i < files.size(); ++i) {
        if (clear)
            selection.remove(files[i].url);
        else
            selection.insert(files[i].url);
    }
    return selection;
}

}  // namespace DuplicateSelection
