#include "views/design/Motion.h"

#include "platform/Preferences.h"

#include <QAbstractAnimation>

namespace Design::Motion {

bool reduced(const Preferences* preferences)
{
    const QByteArray override = qgetenv(environmentVariable);
    if (override == "1")
        return true;
    if (override == "0")
        return false;
    const Preferences& store = preferences ? *preferences : Preferences::standard();
    return store.boolValue(QString::fromLatin1(preferenceKey), false);
}

void start(QAbstractAnimation& animation, const Preferences* preferences)
{
    if (!reduced(preferences)) {
        animation.start();
        return;
    }
    const int total = animation.totalDuration();
    if (total < 0) {
        animation.stop();
        return;
    }
    // A property animation writes its target only while it runs: run it and
    // jump to the end, which writes the final value and stops it.
    animation.start();
    animation.setCurrentTime(total);
}

}  // namespace Design::Motion
