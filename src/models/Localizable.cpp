#include "models/Localizable.h"

#include <QCoreApplication>

namespace Localizable {

QString tr(const char* text)
{
    return QCoreApplication::translate(context, text);
}

QString tr(const char* text, int n)
{
    return QCoreApplication::translate(context, text, nullptr, n);
}

}  // namespace Localizable
