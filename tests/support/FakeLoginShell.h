#pragma once

#include <QString>

// For the enclosing scope the account's login shell (under the system root,
// where the program looks for it) is a fake whose login profile sets PATH to
// `folder` alone: `command -v` finds only the fake tools there. The fake is
// removed at the end.
class FakeLoginShell {
public:
    explicit FakeLoginShell(const QString& folder);
    ~FakeLoginShell();

    FakeLoginShell(const FakeLoginShell&) = delete;
    FakeLoginShell& operator=(const FakeLoginShell&) = delete;

    QString path() const { return path_; }

private:
    QString path_;
};
