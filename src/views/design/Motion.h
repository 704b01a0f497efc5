#pragma once

class QAbstractAnimation;
class Preferences;

// Reduce Motion: under it every animation shows its final state at once.
namespace Design::Motion {

inline constexpr const char* preferenceKey = "Sorvane.ReduceMotion";
// "1" or "0" in this variable overrides the preference (tests set it).
inline constexpr const char* environmentVariable = "SORVANE_REDUCE_MOTION";

// Whether motion is reduced, read now from the environment override, else
// from `preferences` (Preferences::standard() when none); off by default.
bool reduced(const Preferences* preferences = nullptr);

// Starts `animation`, or, with motion reduced, puts it at its final state at
// once and stops it (a looping animation stays at its start).
void start(QAbstractAnimation& animation, const Preferences* preferences = nullptr);

}  // namespace Design::Motion
