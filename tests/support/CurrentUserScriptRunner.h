#pragma once

#include "platform/AdministratorScriptRunner.h"

#include <atomic>

// Stands in for the administrator prompt in tests: runs the program directly
// as the current user in the test's environment (so the removal helper works
// on the fixture home and system root), with its input, or answers that the
// user dismissed the prompt.
class CurrentUserScriptRunner : public AdministratorScriptRunner {
public:
    Outcome runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                       const CancelToken& cancel) override;

    // The program run as the current user, without a prompt.
    static Outcome runAsCurrentUser(const QString& program, const QStringList& arguments, const QByteArray& input);

    std::atomic<bool> dismiss = false;
    std::atomic<int> prompts = 0;
};
