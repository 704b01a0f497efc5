/*
 * Checks that a success gives one haptic pulse whatever the stored sound switch holds, and that
 * the sound plays only while the switch is on. A recording implementation of the system feedback
 * counts pulses and keeps sound names, so one call can be judged on both effects.
 */
#include "services/Haptics/Haptics.h"

#include "platform/Preferences.h"
#include "platform/SystemFeedback.h"
#include "support/Fixture.h"

#include <gtest/gtest.h>

namespace {

class RecordingFeedback : public SystemFeedback {
public:
    void performLevelChange() override { ++pulses; }
    bool playSound(const QString& name) override
    {
        sounds.append(name);
        return true;
    }
    int pulses = 0;
    QStringList sounds;
};

class HapticsTest : public FixtureTest {};

}  // namespace

TEST_F(HapticsTest, TheSoundFollowsTheSwitchAndThePulseAlwaysComes)
{
    Preferences preferences(scratch() + "/preferences.json");
    const struct {
        const char* stored;  // "absent", "true", "false" or "text"
        bool sound;
    } cases[] = {{"absent", true}, {"true", true}, {"false", false}, {"text", true}};
    for (const auto& c : cases) {
        const QString key = QStringLiteral("Sorvane.SoundEffects");
        const QByteArray stored(c.stored);
        // Only a stored boolean false silences the sound: a missing key and the text "false" both
        // leave it on.
        if (stored == "absent")
            preferences.remove(key);
        else if (stored == "text")
            preferences.setString(key, QStringLiteral("false"));
        else
            preferences.setBool(key, stored == "true");
        // A fresh recorder per case, so the expected count stays 1.
        RecordingFeedback feedback;
        Haptics::successWithSound(preferences, feedback);
        EXPECT_EQ(Haptics::soundEnabled(preferences), c.sound) << c.stored;
        EXPECT_EQ(feedback.pulses, 1) << c.stored;
        EXPECT_EQ(feedback.sounds, c.sound ? QStringList{"Glass"} : QStringList{}) << c.stored;
    }
}
