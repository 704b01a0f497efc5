/*
 * Disables a button and writes one reason twice; re-enabling it elsewhere clears neither text.
 */
#include "views/design/DisabledButton.h"

#include <QAbstractButton>

namespace Design {

void disableBecause(QAbstractButton& button, const QString& reason)
{
    button.setEnabled(false);
    button.setToolTip(reason);
    button.setAccessibleDescription(reason);
}

}  // namespace Design
