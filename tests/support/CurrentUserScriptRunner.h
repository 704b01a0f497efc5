#pragma once

#include "platform/AdministratorScriptRunner.h"

#include <atomic>

// Stands in for the administrator prompt in tests: runs the command with
// /bin/sh as the current user in the test's environment (so the removal
// helper it names works on the fixture home and system root), or answers that
// the user dismissed the prompt.
class CurrentUserScriptRunner : public AdministratorScriptRunner {
public:
    Outcome runShellCommand(const QString& command, const CancelToken& cancel) override;

    // The command run as the current user, without a prompt.
    static Outcome runAsCurrentUser(const QString& command);

    std::atomic<bool> dismiss = false;
    std::atomic<int> prompts = 0;
};
