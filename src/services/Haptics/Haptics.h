#pragma once

class Preferences;
class SystemFeedback;

// The success feedback played when a clean has finished: a haptic pulse and,
// unless the user turned sound effects off, a short sound.
namespace Haptics {

// "Sorvane.SoundEffects" when it holds a bool; on in every other case.
bool soundEnabled();
bool soundEnabled(const Preferences& preferences);

// The pulse, then the sound when enabled. GUI thread.
void successWithSound();
void successWithSound(const Preferences& preferences, SystemFeedback& feedback);

}  // namespace Haptics
