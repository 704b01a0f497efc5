#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable for the enclosing scope (child processes
// started meanwhile inherit it), then restores its value before, or unsets it
// when it had none. `set` changes the value again within the scope.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const QByteArray& value) : name_(name), before_(qgetenv(name))
    {
        wasSet_ = qEnvironmentVariableIsSet(name);
        set(value);
    }
    ~ScopedEnvironmentVariable()
    {
        if (wasSet_)
            qputenv(name_, before_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void set(const QByteArray& value) const { qputenv(name_, value); }

private:
    const char* name_;
    QByteArray before_;
    bool wasSet_ = false;
};
