/*
 * Supplies the fixed message, passed through Localizable, for cancelled work.
 */
#include "platform/CancellationError.h"

#include "models/Localizable.h"


QString CancellationError::description() const
{
    return Localizable::tr("The operation was cancelled.");
}
