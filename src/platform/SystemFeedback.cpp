/*
 * Gives the process one shared feedback object, whose only audible effect is the desktop's beep
 * under a QApplication.
 */
#include "platform/SystemFeedback.h"

#include <QApplication>

SystemFeedback& SystemFeedback::standard()
{
    static SystemFeedback instance;
    return instance;
}

void SystemFeedback::performLevelChange() {}

bool SystemFeedback::playSound(const QString&)
{
    // The cast is null for a missing application object as well as for a non-widgets one, so both
    // answer false.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QApplication::beep();
    return true;
}
