/*
 * Creates the notifier on first use and never deletes it.
 */
#include "platform/Notifier.h"

Notifier& Notifier::shared()
{
    static Notifier* instance = new Notifier();
    return *instance;
}
