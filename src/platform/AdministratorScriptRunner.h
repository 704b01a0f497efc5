#pragma once

#include "platform/CancelToken.h"
#include "platform/ChildProcess.h"

#include <QString>

#include <chrono>
#include <optional>

// Runs one shell command with administrator rights, after the desktop's own
// authorisation prompt. The password never passes through the program: the
// prompt belongs to the system's authorisation agent.
//
// The command is shell text that the caller builds from fixed words and
// quoted values; the runner hands it to the shell as one argument and adds
// no quoting of its own.
class AdministratorScriptRunner {
public:
    // The number of an authorisation that the user dismissed or that was
    // refused; also what a run cancelled by the caller answers.
    static constexpr int userCancelledNumber = -128;
    // The number of a run that could not be started, or that did not end on
    // its own (time-out, ended by a signal).
    static constexpr int notCompletedNumber = -1;

    struct Error {
        // userCancelledNumber, notCompletedNumber, or the command's non-zero
        // exit status.
        int number = 0;
        // What went wrong: the command's standard error, or the runner's own
        // text.
        QString message;

        bool isUserCancelled() const { return number == userCancelledNumber; }
        // The message followed by the number in parentheses: "… (-128)".
        QString description() const;
    };

    struct Outcome {
        // Absent: the command ran and ended with status 0.
        std::optional<Error> error;
        // What the command wrote to its standard output.
        QString output;
    };

    virtual ~AdministratorScriptRunner() = default;

    // Runs `command` synchronously on the caller's thread; one prompt per
    // call. `cancel` ends a run that has not finished (the prompt closes).
    virtual Outcome runShellCommand(const QString& command, const CancelToken& cancel = {}) = 0;

    // The real runner (PkexecScriptRunner with its default limits).
    static AdministratorScriptRunner& standard();
};

// The real runner here: polkit's `pkexec` starts "/bin/sh" "-c" <command> as
// root once the desktop's authorisation agent has let the user in. Both
// programs are found under the system root. A dismissed or refused
// authorisation (pkexec's status 126 or 127, which it also answers when no
// agent is there to ask) is the user-cancelled answer.
class PkexecScriptRunner : public AdministratorScriptRunner {
public:
    struct Limits {
        // The prompt waits for a person: generous, but bounded.
        std::chrono::milliseconds timeout = std::chrono::minutes(10);
        ChildProcess::TerminationGrace grace;
    };

    PkexecScriptRunner() = default;
    explicit PkexecScriptRunner(Limits limits) : limits_(limits) {}

    Outcome runShellCommand(const QString& command, const CancelToken& cancel = {}) override;

private:
    Limits limits_;
};
