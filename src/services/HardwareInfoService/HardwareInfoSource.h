#pragma once

#include "models/HardwareInfo.h"

#include <QFuture>

// What the state object asks for the Battery & Hardware page: one reading of
// the battery and the machine, answered on the GUI thread's terms (a
// future), so that tests can hand in answers of their own.
class HardwareInfoSource {
public:
    virtual ~HardwareInfoSource() = default;
    virtual QFuture<HardwareFacts> load() = 0;
};
