#pragma once

#include <QString>

// A fraction as a whole percentage in the current locale ("42%"; 0.425 is
// "42%", halves going to the even number, as the platform's percent style
// rounds). Not-a-number shows as 0; the fraction is not clamped.
namespace PercentFormatter {

QString string(double fraction);

// The same with one fraction digit ("42.5%"), for a figure that should move
// visibly in steps smaller than a whole percent.
QString tenths(double fraction);

}  // namespace PercentFormatter
