#pragma once

#include <QString>

class QAbstractButton;

namespace Design {

// A button that can do nothing on this system stays in place, disabled,
// with the reason as its tooltip and accessible description.
void disableBecause(QAbstractButton& button, const QString& reason);

}  // namespace Design
