/*
 * Gives the success feedback: the pulse is unconditional, the sound depends on a preference read
 * anew on each call, and the overloads without arguments pass in the standard objects.
 */
#include "services/Haptics/Haptics.h"

#include "platform/Preferences.h"
#include "platform/SystemFeedback.h"

namespace Haptics {

bool soundEnabled(const Preferences& preferences)
{
    return preferences.boolValue(QStringLiteral("Sorvane.SoundEffects")).value_or(true);
}

bool soundEnabled()
{
    return soundEnabled(Preferences::standard());
}

void successWithSound(const Preferences& preferences, SystemFeedback& feedback)
{
    feedback.performLevelChange();
    if (soundEnabled(preferences))
        feedback.playSound(QStringLiteral("Glass"));
}

void successWithSound()
{
    successWithSound(Preferences::standard(), SystemFeedback::standard());
}

}  // namespace Haptics
