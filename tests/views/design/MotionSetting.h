/*
 * Sets an environment variable for as long as the object lives, then puts the earlier state back.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reduce Motion on (or off) for one test, restored afterwards.
class MotionSetting {
public:
    explicit MotionSetting(bool reduced) : previous_(qgetenv(variable)) { qputenv(variable, reduced ? "1" : "0"); }
    ~MotionSetting()
    {
        // qgetenv returns a null array for a variable that was not set, which differs from one set
        // to an empty value; only the former is unset again.
        if (previous_.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, previous_);
    }
    MotionSetting(const MotionSetting&) = delete;
    MotionSetting& operator=(const MotionSetting&) = delete;

private:
    static constexpr const char* variable = "SORVANE_REDUCE_MOTION";
    QByteArray previous_;
};
