#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// A process of the test's own that holds files open for as long as this
// object lives: it opens every path of `paths` (files for reading, folders as
// folders) and enters `workingFolder` ("/" when empty) before the constructor
// returns, then waits; the destructor ends and reaps it. `ok()` is false when
// it could not start, open a path or enter the folder.
class HoldingProcess {
public:
    explicit HoldingProcess(const QStringList& paths, const QString& workingFolder = QString());
    ~HoldingProcess();
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    bool ok() const { return ok_; }
    pid_t pid() const { return pid_; }

    // Shows the process, and no other, in the process table of the fixture
    // system root `systemRoot`: "<systemRoot>/proc/<pid>" leads to the
    // system's own entry for it.
    void showIn(const QString& systemRoot) const;

private:
    pid_t pid_ = -1;
    bool ok_ = false;
};
