#pragma once

#include <chrono>

namespace ChildProcess {

// How long a child has after SIGTERM before SIGKILL, and how long after
// SIGTERM the run stops waiting for the pipes to close. On its own, so that
// the options of a service that runs tools name it without the runner.
struct TerminationGrace {
    std::chrono::milliseconds killAfter{2000};
    std::chrono::milliseconds giveUpAfter{2500};
};

}  // namespace ChildProcess
