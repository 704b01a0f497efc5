#pragma once

#include <QByteArray>

#include <functional>

// Root passes every permission check, so what a missing permission does is
// seen only by a process that is not root. Runs `figures` here when this
// process is not root; as root, in a forked child that has given up root
// (user and group 65534) and hands its answer back through a pipe. Answers
// "child failed" when the child could not give up root or report, "pipe"
// when no pipe could be made. The child runs nothing but `figures` and ends
// without running destructors, so `figures` should do plain work on its own
// thread and answer text.
QByteArray figuresWithoutRoot(const std::function<QByteArray()>& figures);
