#pragma once

#include "platform/CancelToken.h"
#include "platform/TerminationGrace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Runs one program with administrator rights, after the desktop's own
// authorisation prompt. The password never passes through the program: the
// prompt belongs to the system's authorisation agent.
//
// The program is an absolute path, run as it is: no search, and no shell
// unless the program is the shell itself (`runShellCommand`, for fixed
// scripts only). Its arguments are passed one by one, unquoted.
class AdministratorScriptRunner {
public:
    // The number of an authorisation that the user dismissed or that was
    // refused; also what a run cancelled by the caller answers.
    static constexpr int userCancelledNumber = -128;
    // The number of a run that could not be started, or that did not end on
    // its own (time-out, ended by a signal).
    static constexpr int notCompletedNumber = -1;

    // The shell of `runShellCommand`: the system's own, never one under the
    // system root (which the user's environment chooses).
    static constexpr const char* shell = "/bin/sh";

    struct Error {
        // userCancelledNumber, notCompletedNumber, or the program's non-zero
        // exit status.
        int number = 0;
        // What went wrong: the program's standard error, or the runner's own
        // text.
        QString message;

        bool isUserCancelled() const { return number == userCancelledNumber; }
        // The message followed by the number in parentheses: "… (-128)".
        QString description() const;
    };

    struct Outcome {
        // Absent: the program ran and ended with status 0.
        std::optional<Error> error;
        // What the program wrote to its standard output.
        QString output;
    };

    virtual ~AdministratorScriptRunner() = default;

    // Runs `program` with `arguments` synchronously on the caller's thread,
    // `input` on its standard input; one prompt per call. `cancel` ends a run
    // that has not finished (the prompt closes).
    virtual Outcome runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                               const CancelToken& cancel = {}) = 0;

    // A fixed script: `shell` "-c" `command`, with no input. The caller
    // builds `command` from fixed words and values quoted with
    // `quotedForShell`.
    Outcome runShellCommand(const QString& command, const CancelToken& cancel = {});

    // `text` in single quotes for the shell, each "'" written as "'\''".
    static QString quotedForShell(const QString& text);

    // The real runner (PkexecScriptRunner with its default options).
    static AdministratorScriptRunner& standard();
};

// The real runner here: polkit's `pkexec` starts the program as root once the
// desktop's authorisation agent has let the user in; pkexec passes standard
// input on to it. A dismissed or refused authorisation (pkexec's status 126
// or 127, which it also answers when no agent is there to ask) is the
// user-cancelled answer.
class PkexecScriptRunner : public AdministratorScriptRunner {
public:
    struct Options {
        // polkit's program: the system's own, never one under the system root.
        QString pkexec = QStringLiteral("/usr/bin/pkexec");
        // The prompt waits for a person: generous, but bounded.
        std::chrono::milliseconds timeout = std::chrono::minutes(10);
        ChildProcess::TerminationGrace grace{};
    };

    PkexecScriptRunner() = default;
    explicit PkexecScriptRunner(Options options) : options_(std::move(options)) {}

    Outcome runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                       const CancelToken& cancel = {}) override;

private:
    Options options_;
};
