/*
 * Prepares the environment and the command for one Homebrew run and hands both to
 * SupervisedProcessRunner, whose result it returns unchanged.
 */
#include "services/ApplicationUpdater/BrewProcessRunner.h"

#include "platform/ChildProcess.h"

namespace BrewProcessRunner {

namespace {

// Replaces every entry of `name` by one "name=value", or appends it.
void setVariable(QList<QByteArray>& entries, const QByteArray& name, const QByteArray& value)
{
    // The "=" belongs to the prefix, so setting "HOMEBREW_NO_ASK" leaves a longer name that starts
    // the same way alone.
    const QByteArray prefix = name + '=';
    bool placed = false;
    // The index moves on only past entries that stay, because removing one shifts the next into
    // its place. With A=0, B=2, A=3 and a new A=1, the result is A=1, B=2.
    for (qsizetype i = 0; i < entries.size();) {
        if (!entries[i].startsWith(prefix)) {
            ++i;
        } else if (!placed) {
            entries[i] = prefix + value;
            placed = true;
            ++i;
        } else {
            entries.removeAt(i);
        }
    }
    if (!placed)
        entries.append(prefix + value);
}

}  // namespace

QList<QByteArray> environment(const std::optional<QMap<QString, QString>>& given)
{
    // A given map replaces the program's environment rather than adding to it. The four switches
    // are set last, so they override values from either source.
    QList<QByteArray> entries;
    if (given) {
        for (auto it = given->cbegin(); it != given->cend(); ++it)
            entries.append(it.key().toUtf8() + '=' + it.value().toUtf8());
    } else {
        entries = ChildProcess::programEnvironment();
    }
    for (const char* name : {"HOMEBREW_NO_ANALYTICS", "HOMEBREW_NO_ENV_HINTS", "HOMEBREW_NO_ASK", "HOMEBREW_NO_COLOR"})
        setVariable(entries, name, "1");
    return entries;
}

BrewProcessResult run(const QString& executable, const QStringList& arguments, double timeout,
                      const std::optional<QMap<QString, QString>>& environment, const CancelToken& cancel,
                      ChildProcess::TerminationGrace grace, ChildProcess::Overflow overflow)
{
    // The parameter hides the function of the same name, so the call below has to be qualified.
    return SupervisedProcessRunner::run(ChildProcess::Command::program(executable)
                                            .arguments(arguments)
                                            .environment(BrewProcessRunner::environment(environment))
                                            .timeout(ChildProcess::timeoutFromSeconds(timeout))
                                            .cancel(cancel)
                                            .grace(grace),
                                        overflow);
}

}  // namespace BrewProcessRunner
