#include "platform/CancellationError.h"

#include <QCoreApplication>

QString CancellationError::description() const
{
    return QCoreApplication::translate("Localizable", "The operation was cancelled.");
}
